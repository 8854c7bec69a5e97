#pragma once

#include <QUrl>

#include <optional>

//! Which navigation of a page is the parent's own: the one that the parent's tap on a link, or on
//! a form's submit button, starts, to that link's or that form's address, once per press. The
//! page's view tells the gate of each press, of what lay under it (asked of the page as the
//! finger went down) and of how it ended; a press on an empty spot, a drag, a key, a timer or a
//! script handler starts nothing of the parent's, however the engine names the navigation.
//!
//! The engine starts a tapped link's navigation some time after the finger lifted, later still
//! on a busy machine: by then the finger may be down again. A tap's navigation is therefore
//! still hers through the next press (a quick second tap, a scroll begun at once); the press
//! after that ends it.
class QEVWebPressGate {
public:
    //! What lay under a press.
    struct Target {
        enum class Kind { None, Link, Form };
        Kind kind = Kind::None;
        //! The link's address, or the address the form is sent to.
        QUrl url;
        //! The form is posted (its fields go in the body, not in the address).
        bool post = false;
        //! The address of the page the press was on.
        QUrl page = QUrl();
    };
    //! How a navigation came about, by the engine's word.
    enum class Start { Link, Form };
    enum class Verdict {
        //! The parent's own: the press is used up.
        Parent,
        //! The page's own.
        Page,
        //! The press was a tap, but what lay under it is not known yet.
        Undecided,
    };

    //! A new press in the page. What the press before the last allowed is gone; the last press's
    //! tap keeps its navigation through this one. Returns the press's number, which the answer
    //! about what lay under it carries.
    quint64 pressed();
    //! What lay under press `press`; the answer for an earlier press is dropped. False when it
    //! came too late.
    bool targetFound(quint64 press, const Target& target);
    //! The finger lifted; `tapped` whether the press was still a tap.
    void released(bool tapped);
    //! A navigation of the page's main frame to `url`, started as `start` says: the parent's when
    //! the last press, or the one before it, was a tap whose target it goes to and that has
    //! started nothing yet.
    Verdict judge(const QUrl& url, Start start);
    //! A new document: what the presses allowed is gone.
    void forget();
    //! What lay under the last press (nothing until the page said).
    const Target& target() const { return m_target; }
    //! What lay under the tap whose navigation was judged the parent's last.
    const Target& allowedTarget() const { return m_allowed; }
    //! Whether the last press ended as a tap whose target is known and has started nothing yet.
    bool isTapPending() const { return !m_used && m_released && m_tapped && m_found; }

    //! Whether `url` is where `target` leads when started as `start`: a link's own address, or
    //! for a form its address with the fields in the query (a posted form: the address itself).
    static bool leadsTo(const Target& target, const QUrl& url, Start start);

private:
    quint64 m_press = 0;
    Target m_target;
    //! The press before the last, while its tap has started nothing yet.
    std::optional<Target> m_earlierTap;
    Target m_allowed;
    bool m_found = false;
    bool m_released = false;
    bool m_tapped = false;
    bool m_used = true;
};
