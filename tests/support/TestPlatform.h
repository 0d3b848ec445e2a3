// What a test may need to know of the platform it runs on.
#pragma once

// Whether the tests run under Wine, whose MSXML differs from the platform's
// own in ways the README lists as limits of the test platform.
bool UnderWine();
