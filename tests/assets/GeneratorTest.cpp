// The build-time tool refuses pictures that would break a screen, and writes the
// start-up screen only in a form the GUI server reads.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Runs the build-time tool as a separate process on small sources in a temporary folder and judges
// it by its exit code, its error text and the files it leaves. Each case goes the same way:
// writeFile puts the source in place, runTool starts the tool and waits, and the checks read the
// result. In the tables, a case's last string picks the branch: the image table names the error
// expected of a refusal, the start-screen table the exact output of a success.
struct ToolRun {
    int exitCode = -1;
    QString errors;
};

ToolRun runTool(const QStringList& args)
{
    // start() returns at once; the wait of up to 30 s has to come before the exit code and the
    // error text are read.
    QProcess p;
    p.start(QStringLiteral(HX_ASSETGEN), args);
    p.waitForFinished(30000);
    // The exit code has no meaning after a crash, so a crashed run is reported as -1 and cannot
    // pass for a success.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
        QString::fromUtf8(p.readAllStandardError())};
}

void writeFile(const QString& path, const QByteArray& content)
{
    // The file is closed when f goes out of scope, so the content is on disk before the caller
    // starts the tool.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

TEST(ImageTool, RefusesPicturesThatWouldBreakAScreen)
{
    // Key green is judged on the top four bits of each channel: #0AF40C gives 0, F, 0 just like
    // #00FF00 and is refused, while #00E000 gives 0, E, 0 and is drawn.
    struct Case {
        const char* what;
        const char* catalogue;
        const char* error; // empty: the picture is drawn
    } cases[] = {
        {"a plain picture", "image a.png 10x10\n    fill 0 0 10 10 white\n", ""},
        {"the GUI server's key green", "image a.png 10x10\n    fill 0 0 10 10 #00FF00\n",
            "key green"},
        {"a nearly pure green that reads back as key green",
            "image a.png 10x10\n    fill 0 0 10 10 #0AF40C\n", "key green"},
        {"a darker green", "image a.png 10x10\n    fill 0 0 10 10 #00E000\n", ""},
        {"an uncovered corner", "image a.png 10x10\n    fill 0 0 5 10 white\n", "not opaque"},
        {"uncovered but marked", "image a.png 10x10 transparent\n    fill 0 0 5 10 white\n", ""},
        {"a character the font lacks",
            "image a.png 100x40\n    fill 0 0 100 40 white\n    text 0 0 0 20 ink l "
            "\xF0\x9F\x98\x80\n",
            "no glyph"},
        {"a caption too long for its button",
            "image a.png 20x20\n    button blue 0 0 20 20 とても長いボタンの名前です\n",
            "does not fit"},
        {"a path out of the Parts folder", "image ../a.png 10x10\n    fill 0 0 10 10 white\n",
            "below the Parts folder"},
        {"a picture listed twice",
            "image a.png 10x10\n    fill 0 0 10 10 white\nimage a.png 10x10\n", "listed twice"},
        {"an unknown colour", "image a.png 10x10\n    fill 0 0 10 10 mauve\n", "unknown colour"},
        {"a define that does not exist", "image a.png 10x10\n    use nothing 0 0\n", "no define"},
        {"a define with its argument",
            "define plate\n    fill 0 0 10 10 $1\nimage a.png 10x10\n    use plate 0 0 white\n",
            ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case: an a.png drawn by an earlier case could otherwise satisfy
        // the check that this one was written.
        QTemporaryDir dir;
        writeFile(dir.filePath("catalogue.txt"), c.catalogue);
        const ToolRun r = runTool({"images", dir.filePath("catalogue.txt"), QStringLiteral(HX_FONT),
            dir.filePath("Parts")});
        // A refusal needs both a non-zero exit code and the expected words, so a tool that fails
        // for another reason does not pass.
        if (*c.error) {
            EXPECT_NE(r.exitCode, 0);
            EXPECT_TRUE(r.errors.contains(QString::fromUtf8(c.error))) << r.errors.toStdString();
        } else {
            EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
            EXPECT_TRUE(QFile::exists(dir.filePath("Parts/a.png")));
        }
    }
}

// The GUI server keeps a converted copy beside each picture and never compares
// it with the picture again: a redrawn picture must not be hidden by it.
TEST(ImageTool, DropsTheGuiServersStaleCopyOfARedrawnPicture)
{
    QTemporaryDir dir;
    writeFile(dir.filePath("catalogue.txt"), "image 時計/a.png 4x4\n    fill 0 0 4 4 white\n");
    // QFile creates no folders, so this one must exist before the two cached copies are planted.
    QDir().mkpath(dir.filePath("Parts/時計"));
    writeFile(dir.filePath("Parts/時計/a.png.4444"), "old");
    writeFile(dir.filePath("Parts/時計/b.png.4444"), "another picture's");
    const ToolRun r = runTool(
        {"images", dir.filePath("catalogue.txt"), QStringLiteral(HX_FONT), dir.filePath("Parts")});
    ASSERT_EQ(r.exitCode, 0) << r.errors.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("Parts/時計/a.png")));
    EXPECT_FALSE(QFile::exists(dir.filePath("Parts/時計/a.png.4444")));
    // b.png is not in the catalogue, so its copy must survive: only the copies of redrawn pictures
    // may go.
    EXPECT_TRUE(QFile::exists(dir.filePath("Parts/時計/b.png.4444")));
}

TEST(StartScreenTool, WritesOnlyARequestTheGuiServerReads)
{
    // In the first case the slash and the blank of "../a b.png" become %2F and %20 while dots and
    // the tilde stay, and each character of 起動 becomes three escaped UTF-8 bytes.
    struct Case {
        const char* what;
        const char* source;
        const char* written; // empty: refused
    } cases[] = {
        {"names and texts are percent-encoded",
            "<items><item><backbround><filename>../a b.png</filename></backbround>"
            "<label><text>起動~</text></label></item><action>Flash</action></items>",
            "<items><item><backbround><filename>..%2Fa%20b.png</filename></backbround>"
            "<label><text>%E8%B5%B7%E5%8B%95~</text></label></item><action>Flash</action></"
            "items>\n"},
        {"comments around the request are dropped",
            "<!-- note -->\n<items><action>New</action></items>\n<!-- end -->",
            "<items><action>New</action></items>\n"},
        {"an XML declaration", "<?xml version=\"1.0\"?><items></items>", ""},
        {"Japanese outside a text", "<items><id>起動</id></items>", ""},
        {"markup inside a text", "<items><text>a<b/></text></items>", ""},
        {"no request at all", "<item></item>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        writeFile(dir.filePath("start.xml.in"), c.source);
        const ToolRun r
            = runTool({"start", dir.filePath("start.xml.in"), dir.filePath("start.xml")});
        QFile out(dir.filePath("start.xml"));
        if (*c.written) {
            EXPECT_EQ(r.exitCode, 0) << r.errors.toStdString();
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            // Compared byte for byte, including the single line end after </items>.
            EXPECT_EQ(out.readAll(), QByteArray(c.written));
        } else {
            EXPECT_NE(r.exitCode, 0);
            // A refused source must leave no output file at all; constructing the QFile above does
            // not create one.
            EXPECT_FALSE(out.exists());
        }
    }
}

} // namespace
