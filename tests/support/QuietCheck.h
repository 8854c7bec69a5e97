#pragma once

namespace falen::test {

//! A screen at rest is at rest. Every test that shows a window ends by letting what the visible
//! windows show settle and then watching them for a second: in that second nothing is laid out
//! (no widget moves or resizes, no layout request, no table places its rows), no table is asked
//! for rows again and nothing is repainted. A screen that spins (a row that reloads itself, a
//! spinner nobody stops) fails it, naming the widgets that moved.
//!
//! The guard of the widget test programs makes the check part of every test: a test that showed
//! a window and ends without it fails. The common fixtures run it at the start of their TearDown;
//! other tests call expectScreensAtRest() as their last step, or exempt themselves with a reason.
class QuietCheck {
public:
    //! Settles and watches the visible windows; adds a test failure naming what moved, and
    //! answers whether everything stayed still. Waits one second (and what settling takes).
    static bool expectScreensAtRest();
    //! This test leaves something moving on purpose, for `reason`: it ends without the check.
    static void exempt(const char* reason);
    //! Whether the running test said it is exempt.
    static bool isExempt();
    //! Whether the running test ran the check after the last window it showed.
    static bool isChecked();
    //! Installs the guard that fails a test which showed a window and ended without the check.
    //! The test main of the widget programs calls it once, after the application exists.
    static void installGuard();
};

inline bool expectScreensAtRest()
{
    return QuietCheck::expectScreensAtRest();
}

//! The first step of a screen fixture's TearDown: the check, unless the test is exempt or ran it
//! already (a derived fixture's TearDown before its base's).
inline void expectScreensAtRestUnlessExempt()
{
    if (!QuietCheck::isExempt() && !QuietCheck::isChecked())
        QuietCheck::expectScreensAtRest();
}

} // namespace falen::test
