/* A program of a library user: CROSCII into UTF-8 through the installed library. */
#include <kodaris.h>
#include <stdio.h>
#include <string.h>

int main(void) {
    void* out;
    size_t len;
    kodaris_result result;
    const int status = kodaris_convert("cu", 0, "Pi{i", 4, &out, &len, &result);
    const int right = status == KODARIS_OK && len == 5 && memcmp(out, "Pi\xc5\xa1i", 5) == 0 && result.changes == 1;
    kodaris_free(out);
    printf("%s %s\n", kodaris_version(), right ? "converted" : kodaris_status_text(status));
    return right ? 0 : 1;
}
