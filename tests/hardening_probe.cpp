// Built with the programs' flags, never run: the package check reads in its
// code what those flags do to code the programs may not have. Stack clash
// protection shows only in a frame larger than a page, which it touches a
// page at a time; _FORTIFY_SOURCE=3 only in a copy into a block whose size
// is known at run time, which level 2 leaves unchecked.
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t large_frame_size = 16384;

int sum_in_a_large_frame(const char* text) {
    char frame[large_frame_size] = {};
    std::strncpy(frame, text, large_frame_size - 1);
    int sum = 0;
    for (const char c : frame) {
        sum += c;
    }
    return sum;
}

int copy_into_a_block(const char* text, std::size_t block_size, std::size_t copied) {
    char* block = static_cast<char*>(std::malloc(block_size));
    if (block == nullptr) {
        return 0;
    }
    std::memcpy(block, text, copied);
    const int first = block[0];
    std::free(block);
    return first;
}

}  // namespace

int main(int argc, char** argv) {
    const char* text = argc > 1 ? argv[1] : "";
    const std::size_t length = std::strlen(text) + 1;
    return sum_in_a_large_frame(text) + copy_into_a_block(text, length, static_cast<std::size_t>(argc) % length);
}
