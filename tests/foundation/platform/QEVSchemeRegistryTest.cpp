// The desktop's scheme registry read from folders of a test's own, the desktop opener that asks
// it, and the client's desktop entry installed into those folders.
#include "foundation/platform/QEVDesktopEntry.h"
#include "foundation/platform/QEVSchemeRegistry.h"
#include "foundation/platform/QEVURLOpener.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QUrl>
#include <gtest/gtest.h>

using falen::test::ScopedDesktop;

namespace {

// Builds a small desktop entry. The extra text goes in before the MimeType line, so it has to be
// complete lines, each with its own line break, such as "Hidden=true\n".
QString entry(const QString& mimeTypes, const QString& extra = {})
{
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=App\nExec=app %u\n")
        + extra + QStringLiteral("MimeType=") + mimeTypes + QLatin1Char('\n');
}

// Gives an empty string when the file cannot be opened, so a missing file shows up as a failed
// comparison in the test.
QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TEST(QEVSchemeRegistryTest, TheDesktopsOrderOfDefaultsAssociationsAndEntries)
{
    // The write function lays out the folders for one case, and an empty handler means that no
    // application is found.
    struct Case {
        const char* what;
        std::function<void(const ScopedDesktop&)> write;
        const char* scheme;
        const char* handler;
    };
    const Case cases[] = {
        {"nothing installed", [](const ScopedDesktop&) {}, "tel", ""},
        {"an entry that names the type", [](const ScopedDesktop& d) {
             // An entry in a subfolder gets an id with the folder joined by a hyphen:
             // vendor/dialler.desktop becomes vendor-dialler.desktop. The scheme is asked for in
             // capitals and still matches the lower-case type.
             d.writeEntry(d.systemData(), "vendor/dialler.desktop",
                          entry("text/plain;x-scheme-handler/tel;"));
         }, "TEL", "vendor-dialler.desktop"},
        {"the user's default before the entries that name the type", [](const ScopedDesktop& d) {
             // Both applications are installed, but only the dialler names the type. The user's
             // list wins over that, and its first choice, gone.desktop, is passed over because no
             // such entry exists.
             d.writeEntry(d.systemData(), "dialler.desktop", entry("x-scheme-handler/tel;"));
             d.writeEntry(d.dataHome(), "softphone.desktop", entry("text/plain;"));
             d.writeFile(d.configHome(), "mimeapps.list",
                         "[Default Applications]\nx-scheme-handler/tel=gone.desktop;softphone.desktop;\n");
         }, "tel", "softphone.desktop"},
        {"the desktop's own list before the common one", [](const ScopedDesktop& d) {
             // The first name in the variable, in lower case, gives the file name
             // test-mimeapps.list. It is set here because the registry is built after this
             // function has run.
             qputenv("XDG_CURRENT_DESKTOP", "Test:Other");
             // Neither entry names a type, so the answer can come only from the two lists.
             d.writeEntry(d.systemData(), "a.desktop", entry(""));
             d.writeEntry(d.systemData(), "b.desktop", entry(""));
             d.writeFile(d.configHome(), "mimeapps.list",
                         "[Default Applications]\nx-scheme-handler/http=a.desktop\n");
             d.writeFile(d.configHome(), "test-mimeapps.list",
                         "[Default Applications]\nx-scheme-handler/http=b.desktop\n");
         }, "http", "b.desktop"},
        {"an added association when no default is installed", [](const ScopedDesktop& d) {
             d.writeEntry(d.systemData(), "mail.desktop", entry(""));
             // This list lies next to the system's entries and not in the user's configuration.
             // Its default is not installed, so the search goes on to the added association.
             d.writeFile(d.systemData() + "/applications", "mimeapps.list",
                         "[Default Applications]\nx-scheme-handler/mailto=gone.desktop\n"
                         "[Added Associations]\nx-scheme-handler/mailto=mail.desktop;\n");
         }, "mailto", "mail.desktop"},
        {"a removal by the user", [](const ScopedDesktop& d) {
             // The entry is installed and names the type, so it would be the answer if the user's
             // list did not remove it.
             d.writeEntry(d.systemData(), "browser.desktop", entry("x-scheme-handler/https;"));
             d.writeFile(d.configHome(), "mimeapps.list",
                         "[Removed Associations]\nx-scheme-handler/https=browser.desktop;\n");
         }, "https", ""},
        {"the user's hidden copy hides the system's entry", [](const ScopedDesktop& d) {
             d.writeEntry(d.systemData(), "browser.desktop", entry("x-scheme-handler/http;"));
             // The same file name means the same id, and the user's folder comes before the
             // system's. The hidden copy settles the matter: the search must not go on to the
             // visible one below it.
             d.writeEntry(d.dataHome(), "browser.desktop",
                          entry("x-scheme-handler/http;", "Hidden=true\n"));
         }, "http", ""},
        {"an entry whose program is not there", [](const ScopedDesktop& d) {
             // TryExec names a program that cannot be found, which makes the entry count as not
             // installed.
             d.writeEntry(d.systemData(), "browser.desktop",
                          entry("x-scheme-handler/http;", "TryExec=no-such-browser-here\n"));
         }, "http", ""},
        {"no plain scheme name", [](const ScopedDesktop& d) {
             // The entry names exactly the type that would be looked for, so it is the slash in
             // the scheme that makes the answer empty.
             d.writeEntry(d.systemData(), "odd.desktop", entry("x-scheme-handler/a/b;"));
         }, "a/b", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew in each round, so the entries and lists of one case are not laid out in the
        // folders of another.
        const ScopedDesktop desktop;
        c.write(desktop);
        // The registry is created after the folders are filled, and reads them as they are then.
        EXPECT_EQ(QEVSchemeRegistry().handlerForScheme(QString::fromLatin1(c.scheme)),
                  QString::fromLatin1(c.handler));
    }
}

TEST(QEVSchemeRegistryTest, TheDesktopOpenerOpensOnlyWhatTheRegistryNames)
{
    const ScopedDesktop desktop;
    // The opener is made before anything is installed and kept to the end, so the last check shows
    // that it holds no old answer.
    const std::shared_ptr<QEVURLOpener> opener = QEVURLOpener::createDefault();
    const QUrl call(QStringLiteral("tel://13900000001"));
    // Nothing is installed yet, so even a well-formed address is refused, and so is an empty one.
    EXPECT_FALSE(opener->canOpenURL(call));
    EXPECT_FALSE(opener->canOpenURL(QUrl(QStringLiteral("https://example.com/"))));
    EXPECT_FALSE(opener->canOpenURL(QUrl()));
    EXPECT_FALSE(opener->openURL(call));
    // Asked afresh: a dialler installed a moment ago counts.
    desktop.writeEntry(desktop.dataHome(), "dialler.desktop", entry("x-scheme-handler/tel;"));
    EXPECT_TRUE(opener->canOpenURL(call));
}

TEST(QEVDesktopEntryTest, ExecArgumentsAreQuotedAsTheDesktopReadsThem)
{
    // Two rules apply in turn. Inside quotes a backslash goes before a quote, a dollar sign or
    // another backslash; then every backslash is doubled, because the value is read as an escaped
    // string first. So the one backslash in C:\x becomes two, then four. A percent sign is doubled
    // since it would start a field code, but needs no quotes. An empty argument is written as a
    // pair of quotes, or it would vanish from the command line.
    const struct {
        const char* argument;
        const char* written;
    } cases[] = {
        {"/opt/falen/bin/falen", "/opt/falen/bin/falen"},
        {"/home/li ming/falen", "\"/home/li ming/falen\""},
        {"/tmp/100%/falen", "/tmp/100%%/falen"},
        {"/tmp/a\"b$c", "\"/tmp/a\\\\\"b\\\\$c\""},
        {"C:\\x", "\"C:\\\\\\\\x\""},
        {"", "\"\""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QEVDesktopEntry::execArgument(QString::fromUtf8(c.argument)),
                  QString::fromUtf8(c.written))
            << c.argument;
    }
}

TEST(QEVDesktopEntryTest, InstallingMakesTheClientTheUsersHandlerAndKeepsTheRest)
{
    const ScopedDesktop desktop;
    const QString scheme = QString::fromLatin1(QEVDesktopEntry::kScheme);
    // The user's own list already chose other applications, and an old client for the scheme.
    desktop.writeFile(desktop.configHome(), "mimeapps.list",
                      "# mine\n[Added Associations]\ntext/plain=editor.desktop;\n\n"
                      "[Default Applications]\nx-scheme-handler/http=browser.desktop;\n"
                      "X-Scheme-Handler/" + scheme + "=old-falen.desktop;\n\n"
                      "[Removed Associations]\nimage/png=viewer.desktop;\n");
    // The old client has to be installed, or the registry would pass over it and the check below
    // could not hold.
    desktop.writeEntry(desktop.dataHome(), "old-falen.desktop", entry(""));
    // Makes sure that the old client is the handler beforehand, so the change seen later comes
    // from the installation. The key is written with capitals in the list and is found all the
    // same.
    ASSERT_EQ(QEVSchemeRegistry().handlerForScheme(scheme), QStringLiteral("old-falen.desktop"));

    QString error;
    // The program path contains a space so that quoting shows in the written entry.
    const QString path = QEVDesktopEntry::installForUser(
        QStringLiteral("/opt/fa len/falen"),
        {QStringLiteral("--documents"), QStringLiteral("/home/li/falen")},
        QEVSchemeRegistry::foldersFromEnvironment(), &error);
    ASSERT_FALSE(path.isEmpty()) << qPrintable(error);
    EXPECT_EQ(QEVSchemeRegistry().handlerForScheme(scheme),
              QString::fromLatin1(QEVDesktopEntry::kDesktopId));
    // Only the argument with a space is quoted. The %u comes last and stays single: it is the
    // field code that the desktop replaces with the address to open.
    EXPECT_TRUE(readAll(path).contains(
        QStringLiteral("Exec=\"/opt/fa len/falen\" --documents /home/li/falen %u\n")));
    const QString list = readAll(desktop.configHome() + QStringLiteral("/mimeapps.list"));
    // The whole file is compared, so the comment, the blank lines, the other sections and their
    // order must survive. The old line is replaced where it stood, in lower case, and not joined
    // by a second one for the same scheme.
    EXPECT_EQ(list, QStringLiteral("# mine\n[Added Associations]\ntext/plain=editor.desktop;\n\n"
                                   "[Default Applications]\nx-scheme-handler/http=browser.desktop;\n"
                                   "x-scheme-handler/%1=%2;\n\n"
                                   "[Removed Associations]\nimage/png=viewer.desktop;\n")
                        .arg(scheme, QString::fromLatin1(QEVDesktopEntry::kDesktopId)));

    // Into folders with no list yet.
    const ScopedDesktop fresh;
    // The folders are read from the environment again, so this installation goes to the new
    // desktop. It must succeed with no existing list to edit.
    ASSERT_FALSE(QEVDesktopEntry::installForUser(QStringLiteral("/opt/falen"), {},
                                                 QEVSchemeRegistry::foldersFromEnvironment(),
                                                 &error)
                     .isEmpty());
    EXPECT_EQ(QEVSchemeRegistry().handlerForScheme(scheme),
              QString::fromLatin1(QEVDesktopEntry::kDesktopId));
}
