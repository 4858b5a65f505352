// For a test that needs what the web's runtime does not have (processes,
// FIFOs, desktop threads, a child to die in): on wasm it skips, saying why;
// everywhere else it runs as written.
#pragma once

#include <gtest/gtest.h>

#if defined(__EMSCRIPTEN__)
#define FACET_SKIP_ON_WASM(why) GTEST_SKIP() << "not on wasm: " << (why)
#else
#define FACET_SKIP_ON_WASM(why) static_cast<void>(0)
#endif

// gtest has no death tests where it cannot fork (nor their macros): a death
// test's body stands in `#if GTEST_HAS_DEATH_TEST`, this in its `#else`.
#define FACET_SKIP_WITHOUT_DEATH_TESTS() GTEST_SKIP() << "no death tests here: gtest cannot fork a child to die"
