#pragma once

namespace bench {
// How many times operator new has run in this program so far.
long Allocations();
}  // namespace bench
