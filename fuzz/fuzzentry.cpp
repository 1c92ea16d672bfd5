// The libFuzzer entry of one target: ORVEX_FUZZ_FUNCTION names the target
// function of fuzz/fuzztargets.h this executable fuzzes.
#include "fuzz/fuzztargets.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    return fuzz::ORVEX_FUZZ_FUNCTION(data, size);
}
