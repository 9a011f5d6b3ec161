// The files a run has converted, kept in little memory however many there
// are: a run over a hundred thousand files holds two identities for each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/host.h"

namespace kodaris {

class FileIdSet {
public:
    bool contains(const host::FileId& id) const {
        if (std::binary_search(recent_.begin(), recent_.end(), id)) return true;
        const Device* device = deviceOf(id.device);
        return device && std::binary_search(device->numbers.begin(), device->numbers.end(), id.number);
    }

    void insert(const host::FileId& id) {
        if (contains(id)) return;
        recent_.insert(std::upper_bound(recent_.begin(), recent_.end(), id), id);
        ++size_;
        if (recent_.size() >= RECENT) mergeRecent();
    }

    std::size_t size() const { return size_; }

private:
    // New identities wait in a short sorted list, and go into the long
    // lists a few thousand at a time: each merge moves every number once.
    static constexpr std::size_t RECENT = 4096;

    // One device's file numbers, sorted: 8 bytes a file.
    struct Device {
        std::uint64_t device;
        std::vector<std::uint64_t> numbers;
    };

    const Device* deviceOf(std::uint64_t device) const {
        for (const Device& known : devices_) {
            if (known.device == device) return &known;
        }
        return nullptr;
    }
    Device* deviceOf(std::uint64_t device) {
        return const_cast<Device*>(static_cast<const FileIdSet*>(this)->deviceOf(device));
    }

    void mergeRecent() {
        // The recent list is in order of device, then number: each device's
        // part is one sorted run, put after its long list and merged in.
        for (auto run = recent_.begin(); run != recent_.end();) {
            const auto end =
                std::find_if(run, recent_.end(), [&](const host::FileId& id) { return id.device != run->device; });
            Device* device = deviceOf(run->device);
            if (!device) device = &devices_.emplace_back(Device{run->device, {}});
            std::vector<std::uint64_t>& numbers = device->numbers;
            const std::size_t before = numbers.size();
            for (auto id = run; id != end; ++id) numbers.push_back(id->number);
            std::inplace_merge(numbers.begin(), numbers.begin() + static_cast<std::ptrdiff_t>(before), numbers.end());
            run = end;
        }
        recent_.clear();
    }

    std::vector<Device> devices_;
    std::vector<host::FileId> recent_;
    std::size_t size_ = 0;
};

}  // namespace kodaris
