#pragma once

#include <cstddef>
#include <string>

namespace keppora {

// Runs each change the folder store makes (enrolments, an addition, a redemption, a take-back),
// with names, phones, points and items in blanks and quotes, in a run of this program of its own
// (MakeChangeKilledAt) that is killed outright right after its n-th step (half of a write, a whole
// write, a rename), for n = 1, 2, … until the change ends by itself. After each kill the next start
// recovers in `folder`, and the card's files must then be those of the change wholly made or wholly
// not made. Prints what each kill left; gives 0 only when no kill left anything else.
int KillAfterEachStep(const std::string& folder);

// The run of its own: makes the change numbered `change` in `folder` and kills itself after its
// `step`-th step; 0 when the change ended before that step.
int MakeChangeKilledAt(const std::string& folder, std::size_t change, int step);

}  // namespace keppora
