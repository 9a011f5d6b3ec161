#include "tests/reference/conversion_reference.h"

#include "converter/croscii_context.h"

namespace reference {

namespace {

using namespace kodaris;

struct View {
    const std::string& block;
    int at(long i) const {
        if (i == -1) return 0x3A;
        if (i < -1) return 0x20;
        if (i >= static_cast<long>(block.size())) return 0x00;
        return static_cast<unsigned char>(block[static_cast<std::size_t>(i)]);
    }
};

bool boxDrawing(int b) {
    return b >= 0xB0 && b <= 0xDF;
}
bool lowerCase(int b) {
    return b >= 0x60 && b <= 0x7E;
}

int byTable(const LetterTable& table, const View& v, long p) {
    for (int k = 0; k < 10; ++k) {
        if (table[k] != v.at(p)) continue;
        if (boxDrawing(table[k]) && (boxDrawing(v.at(p - 1)) || boxDrawing(v.at(p + 1)))) return 0;
        if (k == 9) return (lowerCase(v.at(p - 1)) || lowerCase(v.at(p + 1))) ? 10 : 11;
        return k + 1;
    }
    return 0;
}

bool textAt(const View& v, long p, const std::string& marker) {
    for (std::size_t i = 0; i < marker.size(); ++i)
        if (v.at(p + static_cast<long>(i)) != static_cast<unsigned char>(marker[i])) return false;
    return true;
}

}  // namespace

ConvertedBlock convertBlock(const std::string& block, const PassSettings& settings, MarkerState& state) {
    const View v{block};
    const BlockView blockView{reinterpret_cast<const std::uint8_t*>(block.data()),
                              static_cast<std::ptrdiff_t>(block.size())};
    ConvertedBlock result;
    const long n = static_cast<long>(block.size());
    for (long p = 0; p < n; ++p) {
        // Step 1: at most one marker, and the byte after it is not tested.
        std::string marker;
        if (state == CONVERSION_ON && textAt(v, p, "$off$"))
            marker = "$off$";
        else if (state == CONVERSION_OFF && textAt(v, p, "$on$"))
            marker = "$on$";
        if (!marker.empty()) {
            if (settings.markerOutput == MarkerOutput::COPIED) result.output += marker;
            if (settings.markerOutput == MarkerOutput::BLANKS) result.output += std::string(marker.size(), ' ');
            state = marker == "$off$" ? CONVERSION_OFF : CONVERSION_ON;
            p += static_cast<long>(marker.size());
            if (p >= n) break;
        }
        const char byte = block[static_cast<std::size_t>(p)];
        if (state == CONVERSION_OFF) {
            result.output += byte;
            continue;
        }
        int code = 0;
        switch (settings.source) {
            case CROSCII:
                code = classifyCroscii(blockView, p, settings.contextRulesOff);
                break;
            case LATIN2:
                code = byTable(LATIN2_TABLE, v, p);
                break;
            case CROSCII_AND_LATIN2: {
                code = classifyCroscii(blockView, p, settings.contextRulesOff);
                for (std::uint8_t letter : LATIN2_TABLE)
                    if (letter == v.at(p)) code = byTable(LATIN2_TABLE, v, p);
                break;
            }
            default:
                code = byTable(settings.sourceTable, v, p);
                break;
        }
        if (code == 0) {
            result.output += byte;
            continue;
        }
        ++result.changes;
        if (settings.destination == ASCII) {
            static const char* const forms[] = {"", "c", "s", "c", "z", "dj", "C", "S", "C", "Z", "Dj", "DJ"};
            result.output += forms[code];
        } else {
            result.output += static_cast<char>(settings.destinationTable[code == 11 ? 9 : code - 1]);
        }
    }
    return result;
}

}  // namespace reference
