/*
 * Runs the check-layers script as a separate process and judges it by its exit status and its
 * report. One test points it at the repository itself; the others build small trees in temporary
 * folders with includes or layer tables chosen to pass or fail. The script ends with 0 when the
 * layers hold, 1 when includes break them and 2 when the table itself is unusable.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct LayerCheck {
    // Stays -1 for a run that did not end normally, which matches none of the expected statuses.
    int exitCode = -1;
    QStringList out;
    QString err;
};

LayerCheck checkLayers(const QString& root) {
    QProcess process;
    process.start(QStringLiteral("bash"),
                  {QStringLiteral(FALEN_SOURCE_DIR "/scripts/check-layers"), root});
    // Waits up to two minutes. An EXPECT, because an ASSERT can't be used in a function that
    // returns a value.
    EXPECT_TRUE(process.waitForFinished(120000));
    LayerCheck run;
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // One entry per report line. Empty parts are skipped, so the newline at the end does not count
    // as a report.
    run.out = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'),
                                                                     Qt::SkipEmptyParts);
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

void write(const QString& path, const QByteArray& text) {
    // A failed ASSERT leaves this helper but not the test that called it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

//! A tree with the repository's table and the given files.
void makeTree(const QString& root, const QList<std::pair<QString, QByteArray>>& files) {
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/scripts")));
    // Copies the real table, so the cases are judged by the rules in force and have to change
    // along with them.
    ASSERT_TRUE(QFile::copy(QStringLiteral(FALEN_SOURCE_DIR "/scripts/layers.txt"),
                            root + QStringLiteral("/scripts/layers.txt")));
    for (const auto& [path, text] : files)
        write(root + QLatin1Char('/') + path, text);
}

} // namespace

TEST(CheckLayersTest, TheRepositoryKeepsItsLayers) {
    const LayerCheck run = checkLayers(QStringLiteral(FALEN_SOURCE_DIR));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.join(QLatin1Char('\n')).toStdString();
}

// Puts the whole table of cases into one tree and runs the script once, so the allowed includes
// must stay silent next to the refused ones.
TEST(CheckLayersTest, NamesEveryIncludeThatReachesUpOrAcross) {
    struct Case {
        const char* path;
        QByteArray text;
        //! The report line; empty where the include is allowed.
        const char* report;
    };
    const Case cases[] = {
        {"src/foundation/A.cpp", "#include \"foundation/A.h\"\n\n#include \"store/B.h\"\n",
         "src/foundation/A.cpp:3: \"store/B.h\": foundation may not include store"},
        {"src/foundation/B.cpp", "#include <QString>\n#include <QWidget>\n",
         "src/foundation/B.cpp:2: <QWidget>: foundation may not include Qt Widgets"},
        {"src/store/C.cpp", "  #  include <QtWidgets/QLabel>\n",
         "src/store/C.cpp:1: <QtWidgets/QLabel>: store may not include Qt Widgets"},
        {"src/entity/D.cpp", "#include \"../model/D.h\"\n",
         "src/entity/D.cpp:1: \"../model/D.h\": entity may not include model"},
        {"src/entity/E.h", "#include <connection/E.h>\n",
         "src/entity/E.h:1: <connection/E.h>: entity may not include connection"},
        {"src/ui/F.h", "#include \"model/handler/F.h\"\n",
         "src/ui/F.h:1: \"model/handler/F.h\": ui may not include model"},
        {"src/ui/G.h", "#include \"screens/G.h\"\n",
         "src/ui/G.h:1: \"screens/G.h\": ui may not include screens"},
        {"src/protocol/H.h", "#include \"store/H.h\"\n",
         "src/protocol/H.h:1: \"store/H.h\": protocol may not include store"},
        {"tools/devserver/I.cpp", "#include \"entity/I.h\"\n",
         "tools/devserver/I.cpp:1: \"entity/I.h\": devserver may not include entity"},
        {"src/odd/J.h", "", "src/odd/J.h: the folder odd has no line in scripts/layers.txt"},
        // What the layers allow.
        {"src/connection/K.cpp",
         "#include \"connection/K.h\"\n#include \"model/K.h\"\n#include \"network/K.h\"\n"
         "#include \"K.moc\"\n#include <QTimer>\n#include <memory>\n",
         ""},
        {"src/screens/L.cpp", "#include \"ui/L.h\"\n#include \"../connection/L.h\"\n"
                              "#include <QWidget>\n",
         ""},
        {"tools/devserver/M.cpp", "#include \"network/M.h\"\n#include <QHttpServer>\n", ""},
    };
    QTemporaryDir dir;
    QList<std::pair<QString, QByteArray>> files;
    QStringList expected;
    for (const Case& c : cases) {
        files.append({QString::fromLatin1(c.path), c.text});
        // Tests the first character: an empty report means that the file must not be mentioned.
        if (*c.report)
            expected.append(QString::fromUtf8(c.report));
    }
    makeTree(dir.path(), files);
    const LayerCheck run = checkLayers(dir.path());
    EXPECT_EQ(run.exitCode, 1);
    QStringList got = run.out;
    // Both lists are sorted, so the order in which the script visits the files does not matter.
    got.sort();
    expected.sort();
    EXPECT_EQ(got, expected);
}

TEST(CheckLayersTest, RefusesATableWhoseLayersGoBothWays) {
    // In turn: two layers that include each other, a circle of three, a layer that is named but
    // has no line, and a layer listed twice.
    const QByteArray tables[] = {
        "a: b\nb: a\n",
        "a: b\nb: c\nc: a\n",
        "a: missing\n",
        "a:\na: \n",
    };
    for (const QByteArray& table : tables) {
        QTemporaryDir dir;
        write(dir.path() + QStringLiteral("/scripts/layers.txt"), table);
        // An empty file in a folder that each table lists, so the tree itself gives no cause for a
        // report and the status 2 comes from the table.
        write(dir.path() + QStringLiteral("/src/a/A.h"), "");
        EXPECT_EQ(checkLayers(dir.path()).exitCode, 2) << table.toStdString();
    }
}
