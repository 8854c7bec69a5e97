#pragma once

#include <QUrl>

//! Which navigation of a page is the parent's own: the one that the parent's tap on a link, or on
//! a form's submit button, starts, to that link's or that form's address, once per press. The
//! page's view tells the gate of each press, of what lay under it (asked of the page as the
//! finger went down) and of how it ended; a press on an empty spot, a drag, a key, a timer or a
//! script handler starts nothing of the parent's, however the engine names the navigation.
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

    //! A new press in the page; what earlier presses allowed is gone. Returns the press's number,
    //! which the answer about what lay under it carries.
    quint64 pressed();
    //! What lay under press `press`; the answer for an earlier press is dropped. False when it
    //! came too late.
    bool targetFound(quint64 press, const Target& target);
    //! The finger lifted; `tapped` whether the press was still a tap.
    void released(bool tapped);
    //! A navigation of the page's main frame to `url`, started as `start` says: the parent's when
    //! the last press was a tap whose target it goes to and that has started nothing yet.
    Verdict judge(const QUrl& url, Start start);
    //! A new document: what the last press allowed is gone.
    void forget();
    //! What lay under the last press (nothing until the page said).
    const Target& target() const { return m_target; }
    //! Whether the last press ended as a tap whose target is known and has started nothing yet.
    bool isTapPending() const { return !m_used && m_released && m_tapped && m_found; }

    //! Whether `url` is where `target` leads when started as `start`: a link's own address, or
    //! for a form its address with the fields in the query (a posted form: the address itself).
    static bool leadsTo(const Target& target, const QUrl& url, Start start);

private:
    quint64 m_press = 0;
    Target m_target;
    bool m_found = false;
    bool m_released = false;
    bool m_tapped = false;
    bool m_used = true;
};
