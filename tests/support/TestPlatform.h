// What a test may need to know of the platform it runs on.
#pragma once

// Whether the tests run under Wine, whose code pages differ from the
// platform's own in ways docs/testing.md lists as limits of the test platform.
bool UnderWine();

// Whether the tests run under the sanitizers, which make the library several
// times slower, and a load may take longer.
constexpr bool Sanitized()
{
#ifdef KX_SANITIZED
    return true;
#else
    return false;
#endif
}
