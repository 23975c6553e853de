// The magnetic card module through its real socket: refused swipes and their
// NG sound, the built-in administrator cards, the three track layouts with
// their security numbers, the settings behind them and the NG sound's limit.
#include "CardTestSupport.h"

#include <QSignalSpy>
#include <array>
#include <functional>

using namespace cards;

namespace
{

// Source name expected in each magnetic card event. touchOf reads it while kRefused and
// kMasterTouch are being initialised, so it has to stay defined above them.
const QString kMag = QStringLiteral("magcard");

// The length element is derived from the track itself, so mag("") announces a length of 0. Tests
// that need a length at odds with the track use magWithLen.
QByteArray mag(const std::string& track, int result = CardMessage::MagResultGood)
{
    return bytes(CardMessage::writeMagCard(result, track));
}

// Put together by hand so that the announced length can be wrong or not a number, as in "abc" for
// the track "123". Nothing is escaped: markup in the track would become part of the XML.
QByteArray magWithLen(const char* len, const char* track)
{
    return QByteArray("<magcard><result>0</result><len>") + len + "</len><id>" + track
        + "</id></magcard>";
}

// Expected raw event of a message whose announced length is right; cases with a false length spell
// the event out with CardEvents::raw instead.
QString rawOf(const QString& track)
{
    return CardEvents::raw(track, kMag, QString::number(track.size()));
}

// Expected identification event, in the argument order result, authority, user number, name.
QString touchOf(bool ret, int auth, int user, const QString& name)
{
    return CardEvents::touch(ret, kMag, auth, user, name);
}

// A refusal that is still an identification event. It differs from a swipe refused earlier, for
// which the expected list holds no touch event and the NG sound is expected instead.
const QString kRefused = touchOf(false, 3, 0, QString());
const QString kMasterTouch = touchOf(true, 2, 0, QString());

// `message` followed by a comment that makes it `bytes` long.
QByteArray padded(const QByteArray& message, int bytes)
{
    // The 7 is the comment's own markup, four characters to open it and three to close it. A
    // message of 60 bytes padded to 100 gets 33 fill characters: 60 + 4 + 33 + 3. The target must
    // be at least 7 bytes above the message's size, or the result is longer than asked for.
    return message + "<!--" + QByteArray(bytes - message.size() - 7, 'x') + "-->";
}

// Start, end, security position, security numbers 1 and 2 of one layout.
using Layout = std::array<int, 5>;
// A start of -1 takes a layout out of use, and a security position of -1 means that the layout
// asks for no security number. The two are independent: a layout with start -1 and a security
// position still makes security compulsory for the others.
constexpr Layout kUnused = {-1, -1, -1, -1, -1};
using Layouts = std::array<Layout, 3>;
constexpr Layouts kNoLayouts = {kUnused, kUnused, kUnused};

// The argument's place is the layout's index, and indexes left out are unused, so L(id2to6) sets
// up layout 0 alone.
Layouts L(const Layout& zero, const Layout& one = kUnused, const Layout& two = kUnused)
{
    return {zero, one, two};
}

// The order must match the fields of Layout, because setLayouts pairs the two lists by index. The
// number stands inside the first two names and at the end of the other three: index 0 gives
// ID番号読取位置0(開始) but セキュリティ番号10.
QStringList layoutSettingNames(int i)
{
    const QString n = QString::number(i);
    return {QStringLiteral("ID番号読取位置%1(開始)").arg(n),
        QStringLiteral("ID番号読取位置%1(終了)").arg(n), QStringLiteral("セキュリティ開始位置") + n,
        QStringLiteral("セキュリティ番号1") + n, QStringLiteral("セキュリティ番号2") + n};
}

// Writes all fifteen rows, those of unused layouts as -1, so nothing is left over from earlier
// settings. Call it before the module is constructed; a module that already exists sees new rows
// only after flushSetting.
void setLayouts(const Layouts& layouts)
{
    for (int i = 0; i < 3; ++i) {
        const QStringList names = layoutSettingNames(i);
        for (int k = 0; k < 5; ++k)
            setSettingRow(names[k], layouts[i][k]);
    }
}

// Everything logged (debug lines included) as one text.
QString logText(const LogCapture& log)
{
    return log.stderrLines().join(QLatin1Char('\n'));
}

} // namespace

using MagCardModuleTest = CardTest;

// Two kinds of refusal are kept apart. A message that fails the early checks gives no touch event
// and one NG sound; a message that passes them but matches no card gives kRefused and no sound.
// The 69-character track is the one row of the second kind.
TEST_F(MagCardModuleTest, RefusedSwipesGiveNoIdentificationAndTheNgSound)
{
    // The two sides of the length limit: 69 characters still reach the identification step, 70 are
    // stopped before it.
    const std::string track69(69, '1');
    const std::string track70(70, '1');
    struct Case {
        const char* name;
        QByteArray message;
        QStringList events;
        int ngSounds;
        // Has exchange play a peer that sends no message; the default lets the other rows leave it
        // out.
        bool silent = false;
    };
    // Where the raw event is expected, it carries the length as the text that was received, so
    // "abc" and "-3" show up unchanged. A track with a letter, a document type declaration and a
    // message over the size limit give not even a raw event.
    const Case cases[] = {
        {"check character failed", mag("1234567890", CardMessage::MagResultCheckError),
            {CardEvents::raw("1234567890", kMag, "10")}, 1},
        {"result other than 0", "<magcard><result>1</result><len>3</len><id>123</id></magcard>",
            {CardEvents::raw("123", kMag, "3")}, 1},
        {"no result element", "<magcard><len>3</len><id>123</id></magcard>",
            {CardEvents::raw("123", kMag, "3")}, 1},
        {"len 0", mag(""), {rawOf("")}, 1},
        {"len 69 passes the check", mag(track69),
            {rawOf(QString::fromStdString(track69)), kRefused}, 0},
        {"len 70", mag(track70), {rawOf(QString::fromStdString(track70))}, 1},
        {"len not a number", magWithLen("abc", "123"), {CardEvents::raw("123", kMag, "abc")}, 1},
        {"len negative", magWithLen("-3", "123"), {CardEvents::raw("123", kMag, "-3")}, 1},
        {"garbage XML: the result before the error, no len", "<magcard><result>0</len></magcard>",
            {CardEvents::raw("", kMag, "")}, 1},
        {"track with a letter", magWithLen("3", "1A3"), {}, 1},
        {"document type declaration",
            "<!DOCTYPE magcard [<!ENTITY x \"437261548\">]>"
            "<magcard><result>0</result><len>9</len><id>&x;</id></magcard>",
            {}, 1},
        {"4 KB and one byte", padded(mag("437261548"), CardMessage::MaxMessageBytes + 1), {}, 1},
        {"a peer that sends nothing", {}, {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        // Lives for one case only. The module has to be gone before the next one is built, since a
        // second module opens no server while the first one has it.
        MagCardModule module;
        CardEvents events;
        events.listen(&module);
        CardPeer peer(CardMessage::MagSocketPath);
        // Drops the calls made during set-up, so that the sounds counted below come from this
        // exchange alone.
        root->clearCalls();
        // exchange also sends a marker message after the case's own. The marker adds neither an
        // event to the returned list nor an NG sound, as the rows expecting an empty list or no
        // sound show.
        EXPECT_EQ(exchange(peer, events, magMarker(), c.message, c.silent), c.events);
        EXPECT_EQ(ngBuzzes(), c.ngSounds);
    }
}

// Reading does not depend on a complete document: once result, length and id have been read, a
// missing end tag or a second message behind them changes nothing.
TEST_F(MagCardModuleTest, SwipesAreReadAsFarAsTheirXmlIsReadable)
{
    const QString master = QStringLiteral("437261548");
    const QByteArray good = mag(master.toStdString());
    struct Case {
        const char* name;
        QByteArray message;
        QStringList events;
    };
    // In the replacement row the first result, -2, and the first id, 1, would both lead to a
    // refusal; only the later values give the master card. The 4 KB row is the largest message
    // accepted, the counterpart of the row one byte larger among the refused swipes.
    const Case cases[] = {
        {"whole", good, {rawOf(master), kMasterTouch}},
        {"cut off after the id", good.left(good.indexOf("</magcard>")),
            {rawOf(master), kMasterTouch}},
        {"two messages in one connection: the first", good + mag("1234"),
            {rawOf(master), kMasterTouch}},
        {"the elements inside another root, at any depth",
            "<iccard><x><result>0</result></x><len>9</len><y><id>437261548</id></y></iccard>",
            {rawOf(master), kMasterTouch}},
        {"a later element replaces an earlier one",
            "<magcard><result>-2</result><len>9</len><id>1</id><result>0</result>"
            "<id>437261548</id></magcard>",
            {rawOf(master), kMasterTouch}},
        {"4 KB", padded(good, CardMessage::MaxMessageBytes), {rawOf(master), kMasterTouch}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        MagCardModule module;
        CardEvents events;
        events.listen(&module);
        CardPeer peer(CardMessage::MagSocketPath);
        EXPECT_EQ(exchange(peer, events, magMarker(), c.message), c.events);
    }
}

// The order of decision is master card, data-entry card, then layouts 0 to 2, where the first
// layout that accepts ends the search. Each case checks the resulting touch event and, where
// given, a log line proving that the expected step was passed through.
TEST_F(MagCardModuleTest, TrackIsReadByTheBuiltInCardsThenTheLayouts)
{
    const QString ichiro = QStringLiteral("高橋一郎");
    struct Case {
        const char* name;
        Layouts layouts;
        QByteArray message;
        QString touch;
        const char* logged = nullptr; // a step the decision must have taken
    };
    // Positions are counted so that 2 is the track's first character, and the end is included.
    // This layout therefore cuts "12345" out of "1234567".
    const Layout id2to6 = {2, 6, -1, -1, -1};
    // With {4, 8}, "9912345999" gives characters 3 to 7, again 12345. Security is four characters
    // from its position: at 8, "12345 0123" yields 0123, which equals 123, while "12345 012" has
    // only three left and is refused. Leading zeros and blanks do not matter, since values are
    // compared as numbers. Eleven nines exceed 32 bits and end up logged like an all-zero number.
    // As soon as one layout has a security position, a layout without one may not accept a card
    // any more.
    const Case cases[] = {
        {"master card number inside a longer run", kNoLayouts, mag("0012437261548999"),
            touchOf(true, 2, 0, ""), "磁気マスターカード"},
        {"data-entry card number inside a longer run", kNoLayouts, mag("99537261548"),
            touchOf(true, 1, 0, ""), "磁気データ入力カード"},
        {"both numbers: the master card", kNoLayouts, mag("537261548 437261548"),
            touchOf(true, 2, 0, "")},
        {"master card before any layout", L(id2to6, kUnused, kUnused), mag("12345 437261548"),
            touchOf(true, 2, 0, "")},
        {"layout 0, employee found", L(id2to6, kUnused, kUnused), mag("1234567"),
            touchOf(true, -1, 12345, ichiro), "セキュリティなしID OK"},
        {"layout 0, no such employee", L(id2to6, kUnused, kUnused), mag("5432100"),
            touchOf(true, -1, 54321, "000054321"), "Unregistered user!!"},
        {"layout 0 unused, layout 1 decides", L(kUnused, {4, 8, -1, -1, -1}, kUnused),
            mag("9912345999"), touchOf(true, -1, 12345, ichiro), "判定値なし"},
        {"layout 0 beyond the track, layout 1 decides", L({2, 40, -1, -1, -1}, id2to6, kUnused),
            mag("1234567"), touchOf(true, -1, 12345, ichiro), "ID切り出し データ長不足"},
        {"layouts 0 and 1 refuse, layout 2 decides",
            L({2, 4, -1, -1, -1}, {2, 60, -1, -1, -1}, {5, 9, -1, -1, -1}), mag("0001234567"),
            touchOf(true, -1, 12345, ichiro), "IDがオール0"},
        {"a blank between the digits reads as 0", L(id2to6, kUnused, kUnused), mag("12 45"),
            touchOf(true, -1, 12045, "000012045")},
        {"only blanks", L(id2to6, kUnused, kUnused), mag("     "), kRefused, "IDがオール0"},
        {"only zeros", L(id2to6, kUnused, kUnused), mag("00000"), kRefused, "IDがオール0"},
        {"beyond a 32-bit number", L({2, 12, -1, -1, -1}, kUnused, kUnused), mag("99999999999"),
            kRefused, "IDがオール0"},
        {"longest 32-bit number", L({2, 11, -1, -1, -1}, kUnused, kUnused), mag("2147483647"),
            touchOf(true, -1, 2147483647, "2147483647")},
        {"security number 1 with its leading zero", L({2, 6, 8, 123, 4567}, kUnused, kUnused),
            mag("12345 0123"), touchOf(true, -1, 12345, ichiro), "セキュリティ一致"},
        {"security number 1 after a blank", L({2, 6, 8, 123, 4567}, kUnused, kUnused),
            mag("12345  123"), touchOf(true, -1, 12345, ichiro)},
        {"security number 2", L({2, 6, 8, 123, 4567}, kUnused, kUnused), mag("12345 4567"),
            touchOf(true, -1, 12345, ichiro)},
        {"security number wrong", L({2, 6, 8, 123, 4567}, kUnused, kUnused), mag("12345 9999"),
            kRefused, "セキュリティ不一致"},
        {"security number beyond the track", L({2, 6, 8, 123, 4567}, kUnused, kUnused),
            mag("12345 012"), kRefused, "セキュリティ データ長不足"},
        {"security position before the track's text", L({2, 6, 1, 123, 4567}, kUnused, kUnused),
            mag("12345 0123"), kRefused, "セキュリティ データ長不足"},
        {"a layout without security while another has one",
            L({2, 6, 30, 123, 4567}, {2, 6, -1, -1, -1}, kUnused), mag("1234567"), kRefused,
            "セキュリティ必須のため強制終了"},
        {"an unused layout's security position counts too",
            L({-1, 6, 30, 123, 4567}, {2, 6, -1, -1, -1}, kUnused), mag("1234567"), kRefused,
            "セキュリティ必須のため強制終了"},
        {"a layout with security beside one without",
            L({2, 6, 8, 123, 4567}, {4, 8, -1, -1, -1}, kUnused), mag("12345 0123"),
            touchOf(true, -1, 12345, ichiro)},
        {"every layout refusing", L({2, 6, 8, 123, 4567}, {2, 80, -1, -1, -1}, {2, 4, -1, -1, -1}),
            mag("00045 9999"), kRefused},
        {"no layout in use", kNoLayouts, mag("1234567"), kRefused},
        {"len larger than the track: the cut stays inside it",
            L({2, 15, -1, -1, -1}, kUnused, kUnused), magWithLen("20", "12345"), kRefused,
            "ID切り出し データ長不足"},
        {"start before the track's text: the cut begins with it",
            L({0, 6, -1, -1, -1}, kUnused, kUnused), mag("1234567"),
            touchOf(true, -1, 12345, ichiro)},
        {"end before start", L({6, 2, -1, -1, -1}, kUnused, kUnused), mag("1234567"), kRefused,
            "IDとして不正"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        // The only employee these cases add. 12345 therefore comes back with the name, while other
        // numbers are still accepted and carry the number itself as name, padded to nine digits:
        // 54321 becomes "000054321".
        addEmployee(12345, ichiro, QStringLiteral("CLEAR"));
        setLayouts(c.layouts);
        MagCardModule module;
        CardEvents events;
        events.listen(&module);
        CardPeer peer(CardMessage::MagSocketPath);
        LogCapture log;
        root->clearCalls();
        const QStringList got = exchange(peer, events, magMarker(), c.message);
        // Raw event first, identification second. The assertion stops the test before got[1] is
        // read from a shorter list.
        ASSERT_EQ(got.size(), 2) << got.join('\n').toStdString();
        EXPECT_EQ(got[1], c.touch);
        if (c.logged) {
            EXPECT_TRUE(logText(log).contains(QString::fromUtf8(c.logged)));
        }
        // Identifications sound nothing, also a refusal by every layout.
        EXPECT_EQ(root->calls(), QStringList());
    }
}

// Each round leaves out one of layout 0's five settings. The range 2 to 6 would otherwise find
// 12345 in the track, so the refusal shows that the whole layout was dropped, even when only an
// unneeded security number is missing.
TEST_F(MagCardModuleTest, ALayoutWithAnyOfItsFiveSettingsMissingIsNotUsed)
{
    const Layouts layouts = L({2, 6, -1, 0, 0});
    for (const QString& missing : layoutSettingNames(0)) {
        SCOPED_TRACE(missing.toStdString());
        startCase();
        setLayouts(layouts);
        // Has to follow setLayouts, which writes every row and would put the missing one back.
        dropSettingRow(missing);
        // Started before the module, because the failed read is logged during construction.
        LogCapture log;
        MagCardModule module;
        EXPECT_TRUE(logText(log).contains(QStringLiteral("磁気カードパラメータ 取得失敗:")));
        CardEvents events;
        events.listen(&module);
        CardPeer peer(CardMessage::MagSocketPath);
        const QStringList got = exchange(peer, events, magMarker(), mag("1234567"));
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[1], kRefused);
    }
}

// The module works on a copy of the settings taken at construction. Rows changed later count only
// after flushSetting, which covers the layouts as well as both card numbers.
TEST_F(MagCardModuleTest, SettingsTakeEffectAtTheNextFlush)
{
    struct Case {
        const char* name;
        QList<QPair<QString, int>> changed; // after construction
        bool flush;
        QByteArray message;
        QString touch;
    };
    // Moving the start from 2 to 4 leaves characters 3 to 5 of "1234567", hence 345. Once the
    // master number is changed, the old one is an ordinary track and is cut to 43726. A card
    // number of 0 must switch that card off, as it would otherwise match the zeros in the track;
    // the layout then refuses the track as all zeros.
    const Case cases[] = {
        {"new layout unused until flushed", {{"ID番号読取位置0(開始)", 4}}, false, mag("1234567"),
            touchOf(true, -1, 12345, "000012345")},
        {"new layout after the flush", {{"ID番号読取位置0(開始)", 4}}, true, mag("1234567"),
            touchOf(true, -1, 345, "000000345")},
        {"new master card number", {{"磁気マスターカード番号", 111222333}}, true, mag("0111222333"),
            touchOf(true, 2, 0, "")},
        {"old master card number no longer counts", {{"磁気マスターカード番号", 111222333}}, true,
            mag("437261548"), touchOf(true, -1, 43726, "000043726")},
        {"new data-entry card number", {{"磁気データ入力カード番号", 222333444}}, true,
            mag("222333444"), touchOf(true, 1, 0, "")},
        {"master card number 0 is no card", {{"磁気マスターカード番号", 0}}, true, mag("000000000"),
            kRefused},
        {"data-entry card number 0 is no card", {{"磁気データ入力カード番号", 0}}, true,
            mag("000000000"), kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        setLayouts(L({2, 6, -1, -1, -1}));
        MagCardModule module;
        // Written after construction on purpose, so that the module still holds the earlier values
        // until it is flushed.
        for (const auto& s : c.changed)
            setSettingRow(s.first, s.second);
        if (c.flush)
            module.flushSetting();
        CardEvents events;
        events.listen(&module);
        CardPeer peer(CardMessage::MagSocketPath);
        const QStringList got = exchange(peer, events, magMarker(), c.message);
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[1], c.touch);
    }
}

// Both rows are removed in each case, so the two numbers can only come from the module's own
// defaults.
TEST_F(MagCardModuleTest, MissingCardNumberSettingsFallBackToTheDefaults)
{
    const struct Case {
        const char* name;
        std::string track;
        QString touch;
    } cases[] = {
        {"master card", "437261548", touchOf(true, 2, 0, "")},
        {"data-entry card", "537261548", touchOf(true, 1, 0, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        dropSettingRow(QStringLiteral("磁気マスターカード番号"));
        dropSettingRow(QStringLiteral("磁気データ入力カード番号"));
        MagCardModule module;
        CardEvents events;
        events.listen(&module);
        CardPeer peer(CardMessage::MagSocketPath);
        const QStringList got = exchange(peer, events, magMarker(), mag(c.track));
        ASSERT_EQ(got.size(), 2);
        EXPECT_EQ(got[1], c.touch);
    }
}

// The steps form one sequence on one module, not independent cases: each expectation depends on
// when the last sound was made. Reordering or removing a step changes the ones after it.
TEST_F(MagCardModuleTest, NgSoundSoundsAtMostOnceASecondOnTheMonotonicClock)
{
    struct Step {
        const char* name;
        std::function<void(MagCardModule&)> before;
        bool sounds;
    };
    // The inner function captures the milliseconds by value, since it runs long after this call
    // has returned.
    auto advance = [](qint64 ms) { return [ms](MagCardModule&) { HxClock::advanceMs(ms); }; };
    // In milliseconds from the first sound: 500 and 1000 stay silent, 1001 sounds, so more than a
    // full second must have passed. The flush clears the limit, and the swipe after it sounds
    // although no time has gone by. Setting the wall clock back neither releases nor prolongs the
    // limit, as the last step shows.
    const Step steps[] = {
        {"first refusal", advance(0), true},
        {"half a second later", advance(500), false},
        {"exactly a second after the sound", advance(500), false},
        {"just over a second after it", advance(1), true},
        {"again at once", advance(0), false},
        {"after a flush of the settings", [](MagCardModule& m) { m.flushSetting(); }, true},
        {"wall clock set back an hour",
            [](MagCardModule&) { HxClock::set(HxClock::now().addSecs(-3600)); }, false},
        {"a second and a bit on", advance(1001), true},
    };
    HxClock::set(QDateTime(QDate(2024, 3, 2), QTime(10, 0)));
    MagCardModule module;
    CardEvents events;
    events.listen(&module);
    CardPeer peer(CardMessage::MagSocketPath);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.before(module);
        root->clearCalls();
        // A failed check character is used because it is refused early, the kind of refusal that
        // asks for the NG sound.
        exchange(peer, events, magMarker(), mag("1234", CardMessage::MagResultCheckError));
        EXPECT_EQ(ngBuzzes(), s.sounds ? 1 : 0);
    }
}

// The wake does not depend on the outcome: an accepted card, a refused one and text that is no XML
// count alike.
TEST_F(MagCardModuleTest, EverySwipeWakesTheBacklightAlsoARefusedOne)
{
    const struct Case {
        const char* name;
        QByteArray message;
    } cases[] = {
        {"master card", mag("437261548")},
        {"check character failed", mag("1", CardMessage::MagResultCheckError)},
        {"garbage", "garbage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startCase();
        MagCardModule module;
        CardEvents events;
        events.listen(&module);
        CardPeer peer(CardMessage::MagSocketPath);
        exchange(peer, events, magMarker(), c.message);
        EXPECT_EQ(wakes, 2); // the case's message and the marker
    }
}

TEST_F(MagCardModuleTest, LogLinesNeverHoldAWholeTrack)
{
    // 23 characters, which makes sixteen overlapping pieces of eight to look for in each line.
    const std::string track = "43726154800998877665544";
    setLayouts(L({2, 24, -1, -1, -1}));
    MagCardModule module;
    CardEvents events;
    events.listen(&module);
    CardPeer peer(CardMessage::MagSocketPath);
    LogCapture log;
    exchange(peer, events, magMarker(), mag(track));
    // The leading letter makes the track unacceptable, so the lines written on the refusal path
    // are checked as well as those of a readable swipe.
    exchange(peer, events, magMarker(), magWithLen("3", "x" + QByteArray(track.c_str())));
    // Every line, of the system log and of standard error: no eight
    // characters of the track in a row.
    QStringList lines = log.stderrLines();
    for (const QByteArray& line : log.syslogLines())
        lines << QString::fromUtf8(line);
    // Without any line the loops below would pass without having checked anything.
    ASSERT_FALSE(lines.isEmpty());
    const QString whole = QString::fromStdString(track);
    // Shorter pieces are tolerated: a line may show up to seven consecutive characters of the
    // track.
    for (const QString& line : lines)
        for (int at = 0; at + 8 <= whole.size(); ++at)
            EXPECT_FALSE(line.contains(whole.mid(at, 8))) << line.toStdString();
}

// The module built first keeps the socket. The swipe must arrive there as raw and touch event, and
// the second module must emit nothing.
TEST_F(MagCardModuleTest, ASecondModuleOpensNoSecondServer)
{
    MagCardModule first;
    MagCardModule second;
    CardEvents firstEvents;
    firstEvents.listen(&first);
    QSignalSpy secondRaw(&second, &MagCardModule::cardTouchRaw);
    CardPeer peer(CardMessage::MagSocketPath);
    EXPECT_EQ(exchange(peer, firstEvents, magMarker(), mag("437261548")).size(), 2);
    EXPECT_EQ(secondRaw.count(), 0);
}

TEST_F(MagCardModuleTest, TheProcessWideInstanceListensFromItsFirstUse)
{
    // Whatever happens here, later modules must be able to open their own server.
    struct DropServers {
        // Runs even when an expectation fails. As the first object declared it is destroyed last,
        // after the peer and the event listener.
        ~DropServers() { CardModuleTestAccess::dropSingletonServers(); }
    } drop;
    // Nothing but this call sets up the server; the exchange below works without any further
    // start.
    MagCardModule* instance = MagCardModule::getInstance();
    EXPECT_EQ(MagCardModule::getInstance(), instance);
    CardEvents events;
    events.listen(instance);
    CardPeer peer(CardMessage::MagSocketPath);
    EXPECT_EQ(exchange(peer, events, magMarker(), mag("537261548")),
        QStringList({rawOf("537261548"), touchOf(true, 1, 0, "")}));
}

// The text is changed in place and the return value tells whether the result consists of digits
// only. Blanks are replaced even when the answer is false: "1 -2" becomes "10-2". Empty text is
// refused.
TEST(MagCardIntValiant, BlanksBecomeZerosAndOnlyDigitsPass)
{
    const struct Case {
        const char* text;
        const char* after;
        bool digits;
    } cases[] = {
        {"12345", "12345", true}, {"12 45", "12045", true}, {"  ", "00", true}, {"", "", false},
        {"12a4", "12a4", false}, {"1 -2", "10-2", false},
        {"１２", "１２", false}, // full-width digits are not decimal digits here
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QString text = QString::fromUtf8(c.text);
        // Must come before the comparison of the text, which checks what this call left in it.
        EXPECT_EQ(MagCardModule::intValiant(&text), c.digits);
        EXPECT_EQ(text, QString::fromUtf8(c.after));
    }
}
