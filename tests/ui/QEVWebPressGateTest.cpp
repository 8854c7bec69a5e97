/*
 * Plays presses and page navigations against the gate and checks who gets each navigation: the
 * parent, the page, or nobody yet. pressed() gives a number, targetFound() uses that number to say
 * what lay under the finger, and released() tells whether the press was a tap. judge() then
 * compares a navigation with what the taps allow, and a Parent verdict uses that allowance up. The
 * table tests run these calls in this order on a fresh gate for each case, while one test
 * interleaves them to show late answers and forget().
 */
#include "ui/QEVWebPressGate.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Gate = QEVWebPressGate;
using Kind = Gate::Target::Kind;
using Start = Gate::Start;
using Verdict = Gate::Verdict;

const QUrl kLaunch(QStringLiteral("http://portal.test/apps/open/qph_open_app?abc"));
const QUrl kPhoto(QStringLiteral("http://portal.test/apps/take_photo_to_get_answer"));
// Has a query of its own, so a form's new query can be told from the one already in its address.
const QUrl kSearch(QStringLiteral("http://portal.test/search?q=old"));

// One press in the page and what followed it, then the navigations the page started.
struct Case {
    const char* name;
    std::optional<Gate::Target> target; // none: the page has not said yet
    // When false the finger stays down: released() is not called and `tapped` has no effect.
    bool released;
    bool tapped;
    // Judged in this order; verdict i belongs to navigation i, so both lists need the same length.
    QList<QPair<QUrl, Start>> navigations;
    QList<Verdict> verdicts;
};

// A navigation reaches the parent when its address and its kind of start both fit the tapped
// target. A Parent verdict spends the tap, so the same link twice gives Parent, then Page. A Page
// verdict spends nothing: a foreign address first and the link second give Page, then Parent.
TEST(QEVWebPressGateTest, OnlyTheTappedLinkOrFormStartsOneNavigationOfTheParent) {
    const Gate::Target link{Kind::Link, kLaunch};
    // Sent by address, so its query is replaced on sending: q=new still matches the form's q=old,
    // and the fragment does not matter, but the path /pay does not match /search.
    const Gate::Target getForm{Kind::Form, kSearch};
    // The last value marks a posted form, whose query belongs to the address: q=other is refused
    // and q=old accepted.
    const Gate::Target postForm{Kind::Form, kSearch, true};
    const Case cases[] = {
        {"a tap on the link starts it, once",
         link,
         true,
         true,
         {{kLaunch, Start::Link}, {kLaunch, Start::Link}},
         {Verdict::Parent, Verdict::Page}},
        {"a delayed script elsewhere after the link's own",
         link,
         true,
         true,
         {{kLaunch, Start::Link}, {kPhoto, Start::Link}},
         {Verdict::Parent, Verdict::Page}},
        {"the page's own navigation before the link's leaves it",
         link,
         true,
         true,
         {{kPhoto, Start::Link}, {kLaunch, Start::Link}},
         {Verdict::Page, Verdict::Parent}},
        {"a tap on an empty spot starts nothing",
         Gate::Target{},
         true,
         true,
         {{kLaunch, Start::Link}},
         {Verdict::Page}},
        {"a drag from the link starts nothing",
         link,
         true,
         false,
         {{kLaunch, Start::Link}},
         {Verdict::Page}},
        {"nothing while the finger is down",
         link,
         false,
         false,
         {{kLaunch, Start::Link}},
         {Verdict::Page}},
        {"a tap whose target is not known yet waits",
         std::nullopt,
         true,
         true,
         {{kLaunch, Start::Link}},
         {Verdict::Undecided}},
        {"a link's address sent as a form is not the link",
         link,
         true,
         true,
         {{kLaunch, Start::Form}},
         {Verdict::Page}},
        {"a form sent by address carries its fields in the query",
         getForm,
         true,
         true,
         {{QUrl(QStringLiteral("http://portal.test/search?q=new#top")), Start::Form}},
         {Verdict::Parent}},
        {"a form sent elsewhere",
         getForm,
         true,
         true,
         {{QUrl(QStringLiteral("http://portal.test/pay?q=new")), Start::Form}},
         {Verdict::Page}},
        {"a posted form goes to its address as it is",
         postForm,
         true,
         true,
         {{QUrl(QStringLiteral("http://portal.test/search?q=other")), Start::Form},
          {kSearch, Start::Form}},
         {Verdict::Page, Verdict::Parent}},
        {"a form's button is no link",
         getForm,
         true,
         true,
         {{kSearch, Start::Link}},
         {Verdict::Page}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        const quint64 press = gate.pressed();
        // Without a target the gate is left with a finished tap on something unknown, which is
        // what makes the verdict Undecided.
        if (c.target) {
            EXPECT_TRUE(gate.targetFound(press, *c.target));
        }
        if (c.released)
            gate.released(c.tapped);
        ASSERT_EQ(c.navigations.size(), c.verdicts.size());
        for (qsizetype i = 0; i < c.navigations.size(); ++i)
            EXPECT_EQ(gate.judge(c.navigations[i].first, c.navigations[i].second), c.verdicts[i])
                << i;
    }
}

// Covers the two ways an allowance is lost without being used: the answer names a press that is no
// longer the current one, or a new document begins.
TEST(QEVWebPressGateTest, ALateAnswerOrANewDocumentEndsWhatAPressAllowed) {
    Gate gate;
    EXPECT_EQ(gate.judge(kLaunch, Start::Link), Verdict::Page); // no press at all

    // The answer about an earlier press comes after the next press: it is dropped.
    const quint64 first = gate.pressed();
    gate.released(true);
    const quint64 second = gate.pressed();
    // The old number is refused, so the second press does not take over the first one's link.
    EXPECT_FALSE(gate.targetFound(first, {Kind::Link, kLaunch}));
    gate.released(true);
    // Undecided rather than Parent shows that the dropped answer left no target behind; the second
    // tap is still waiting for its own.
    EXPECT_EQ(gate.judge(kLaunch, Start::Link), Verdict::Undecided);
    EXPECT_TRUE(gate.targetFound(second, {Kind::Link, kPhoto}));
    // The second tap's target is now known to be the photo link, so the launch address is settled
    // as the page's own.
    EXPECT_EQ(gate.judge(kLaunch, Start::Link), Verdict::Page);

    // A document that started meanwhile takes the tap's allowance with it.
    const quint64 third = gate.pressed();
    gate.targetFound(third, {Kind::Link, kPhoto});
    gate.released(true);
    // The tap was complete and its link matches the navigation below, so without this call the
    // verdict would be Parent.
    gate.forget();
    EXPECT_EQ(gate.judge(kPhoto, Start::Link), Verdict::Page);
}

// Presses one after another, then the navigations the page started.
struct Sequence {
    const char* name;
    // Unlike in Case, the target is known for each press, since these cases are about how long a
    // tap's allowance lasts.
    struct Press {
        Gate::Target target;
        bool released;
        bool tapped;
    };
    QList<Press> presses;
    // The document changes after the last press and before the first navigation.
    bool newDocument;
    QList<QUrl> navigations; // all as links
    QList<Verdict> verdicts;
};

// The gate has to remember two presses: the current one and the one before it. With a tap on
// launch and then on photo, the navigations search, photo, launch, photo give Page, Parent,
// Parent, Page, as each tap is spent on its own link. A third press pushes the first tap out.
TEST(QEVWebPressGateTest, ATapStillStartsItsLinkThroughTheNextPressOnly) {
    const Gate::Target launch{Kind::Link, kLaunch};
    const Gate::Target photo{Kind::Link, kPhoto};
    const Sequence cases[] = {
        {"the link's navigation comes as the finger is down again",
         {{launch, true, true}, {launch, false, false}},
         false,
         {kLaunch, kLaunch},
         {Verdict::Parent, Verdict::Page}},
        {"a quick double tap: each tap starts the link once",
         {{launch, true, true}, {launch, true, true}},
         false,
         {kLaunch, kLaunch, kLaunch},
         {Verdict::Parent, Verdict::Parent, Verdict::Page}},
        {"a scroll begun at once",
         {{launch, true, true}, {Gate::Target{}, true, false}},
         false,
         {kLaunch},
         {Verdict::Parent}},
        {"the earlier tap allows its own link only",
         {{launch, true, true}, {photo, true, true}},
         false,
         {kSearch, kPhoto, kLaunch, kPhoto},
         {Verdict::Page, Verdict::Parent, Verdict::Parent, Verdict::Page}},
        {"the press after next ends it",
         {{launch, true, true}, {Gate::Target{}, true, false}, {Gate::Target{}, false, false}},
         false,
         {kLaunch},
         {Verdict::Page}},
        {"a drag allows nothing to the press after it",
         {{launch, true, false}, {Gate::Target{}, false, false}},
         false,
         {kLaunch},
         {Verdict::Page}},
        {"a new document ends it",
         {{launch, true, true}, {photo, false, false}},
         true,
         {kLaunch},
         {Verdict::Page}},
    };
    for (const Sequence& c : cases) {
        SCOPED_TRACE(c.name);
        Gate gate;
        for (const Sequence::Press& p : c.presses) {
            // The number goes straight back in, so the answer is about the current press and has
            // to be accepted.
            EXPECT_TRUE(gate.targetFound(gate.pressed(), p.target));
            if (p.released)
                gate.released(p.tapped);
        }
        if (c.newDocument)
            gate.forget();
        ASSERT_EQ(c.navigations.size(), c.verdicts.size());
        for (qsizetype i = 0; i < c.navigations.size(); ++i)
            EXPECT_EQ(gate.judge(c.navigations[i], Start::Link), c.verdicts[i]) << i;
    }

    // The page the parent's navigation came from is that of the tap it was judged by.
    Gate gate;
    const Gate::Target portalLink{Kind::Link, kLaunch, false,
                                  QUrl(QStringLiteral("http://portal.test/"))};
    gate.targetFound(gate.pressed(), portalLink);
    gate.released(true);
    // This press stays down on another page's link, so the gate holds two targets with different
    // pages when the launch address is judged.
    gate.targetFound(gate.pressed(),
                     {Kind::Link, kPhoto, false, QUrl(QStringLiteral("http://other.test/"))});
    ASSERT_EQ(gate.judge(kLaunch, Start::Link), Verdict::Parent);
    // The page must come from the earlier tap that allowed the navigation, not from the newest
    // press.
    EXPECT_EQ(gate.allowedTarget().page, portalLink.page);
}

} // namespace
