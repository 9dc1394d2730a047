// The libFuzzer entry of one target (PDV_FUZZ_TARGET names it); built only for the
// fuzz executables.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "core/Exceptions.h"
#include "fuzz/FuzzTargets.h"

// The return value is 0 for an input that passes or is refused; the failing paths end the process
// instead.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Looked up once, on the first input; the pointer stays good because Targets() returns a
    // static table.
    static const fuzz::Target* target = fuzz::FindTarget(QStringLiteral(PDV_FUZZ_TARGET));
    if (!target) {
        std::fprintf(stderr, "unknown fuzz target %s\n", PDV_FUZZ_TARGET);
        std::abort();
    }
    // Violation derives from std::runtime_error, so its handler must stand before the
    // std::exception one.
    try {
        target->entry(data, size);
    } catch (const fuzz::Violation& v) {
        std::fprintf(stderr, "property broken: %s\n", v.what());
        std::abort();
    } catch (const core::Exception& e) {
        std::fprintf(stderr, "unexpected %s escaped: %s\n", typeid(e).name(), e.what());
        std::abort();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "unexpected std exception escaped: %s\n", e.what());
        std::abort();
    }
    return 0;
}
