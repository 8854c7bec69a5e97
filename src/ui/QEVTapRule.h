#pragma once

#include <QPointF>

class QMouseEvent;
class QWidget;

//! The one rule for taps and long presses on texts, rows and the buttons in lists: a press that
//! moves past the drag distance, or during which the list under the finger scrolls, ends as no
//! tap and no long press; once a long press began, the rest of that press belongs to it:
//! no tap, and nothing under the finger scrolls or swipes. The rule follows every press as it
//! reaches the window, before any view can take or keep it, so it sees what a drag did even when
//! a list took the moves.
class QEVTapRule {
public:
    //! How far a finger may move and still tap; farther, a list's drag may begin.
    static constexpr qreal kDragDistance = 10;

    QEVTapRule() = delete;

    //! Starts following presses (idempotent). Views that ask the rule call it when they are made,
    //! so that no press reaches them unseen.
    static void install();

    //! Whether a finger that moved by `delta` from where it pressed has gone past the drag
    //! distance, across or along.
    static bool isPastDragDistance(const QPointF& delta);

    //! Whether `release`, delivered to `widget` (or watched on it), ends a tap on it: the left
    //! button, lifted inside the widget, ending a press that is still a tap.
    static bool isTap(const QWidget* widget, const QMouseEvent* release);
    //! Whether the current press, or the last one once lifted, is still a tap: it stayed within
    //! the drag distance, no list under it scrolled, no view took it for a drag of its own and no
    //! long press began. True when no press was seen.
    static bool pressIsTap();
    //! Whether a long press may begin now: the finger is down and the press is still a tap.
    static bool mayBeginLongPress();
    //! A long press began: from now until the finger lifts, moves reach no view.
    static void longPressBegan();
    //! Whether a finger is down now that went down on `view` or inside it, not on a view that
    //! covers it (a sheet over a list).
    static bool isPressedIn(const QWidget* view);
    //! Whether a long press began during the current press (still down).
    static bool isHeldByLongPress();
    //! A list moved its content: a press under way inside it is no tap.
    static void scrolled(const QWidget* scrollView);
    //! A view (a list, a swipe) took the current press for a drag of its own.
    static void pressTaken();
    //! A screen came or went. When a tap's release brought it about, the second tap of a double
    //! tap there (a press within the double-tap interval, within the drag distance of it) was
    //! meant for the screen that went: it reaches nothing, from its press to its release.
    static void screenChanged();
};
