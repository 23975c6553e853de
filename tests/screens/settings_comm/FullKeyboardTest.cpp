// The full keyboard: its key tables, its editing rules as tables on a
// recording owner, its entry line, and how it draws on the screen test bed.
#include "FullKeyboard.h"
#include "KeyboardOwner.h"
#include "ScreenTestBed.h"
#include "SettingsScreenSupport.h"

#include <QMap>
#include <gtest/gtest.h>

namespace
{

// Records what the keyboard asks of its owner.
class RecordingOwner : public FullKeyboard::Owner
{
public:
    // All three callbacks append to the same list, so a test can compare the number of requests
    // and their order in one go. Nothing is drawn or saved here.
    void keyboardPartialRedraw() override { asked << QStringLiteral("partial"); }
    void keyboardFullRedraw() override { asked << QStringLiteral("full"); }
    void trySave() override { asked << QStringLiteral("save"); }
    QStringList asked;
};

// Looks keys up by id regardless of their order. A repeated id would keep only its last shape,
// because insert replaces, so key counts are taken from the lists and not from this map.
QMap<QString, Keypad::KeypadShape> byId(const QList<Keypad::KeypadShape>& keys)
{
    QMap<QString, Keypad::KeypadShape> out;
    for (const auto& k : keys)
        out.insert(k.id, k);
    return out;
}

// The id of the key a touch at layer position (x, y) lands on: the area laid
// last among those that hold the point.
QString keyAt(const QList<Keypad::KeypadShape>& keys, int x, int y)
{
    // Stays null when no key holds the point.
    QString hit;
    // The loop runs to the end without stopping at the first hit, so a later key overrides an
    // earlier one beneath it. The right and bottom edges are exclusive: a key at x 12 with width
    // 55 covers 12 to 66.
    for (const auto& k : keys)
        if (x >= k.x && x < k.x + k.w && y >= k.y && y < k.y + k.h)
            hit = k.id;
    return hit;
}

} // namespace

TEST(FullKeyboardKeys, EachLayerLaysItsKeysAtTheirPlaces)
{
    using K = FullKeyboardKeys;
    const auto lower = K::keys(K::Lower);
    const auto upper = K::keys(K::Upper);
    const auto symbols = K::keys(K::Symbols);
    // The 44 keys are 10 digits, 26 letters and 8 control keys: two arrows, Del, Cancel, three
    // layer keys and Enter. The symbol layer has the same 8 and 33 symbol keys, which makes 41.
    EXPECT_EQ(lower.size(), 44);
    EXPECT_EQ(upper.size(), 44);
    EXPECT_EQ(symbols.size(), 41);
    // Places are relative to the layer's own corner, not to the screen. Square keys repeat every
    // 61 px: "Full_p" is the tenth in its row, so 12 + 9 * 61 = 561, and "Full_m" the seventh from
    // 103, so 103 + 6 * 61 = 469.
    const struct {
        K::Layer layer;
        const char* id;
        int x, y, w, h;
    } cases[] = {
        {K::Lower, "Full_1", 12, 73, 55, 55},
        {K::Lower, "Full_0", 561, 73, 55, 55},
        {K::Lower, "Full_q", 12, 134, 55, 55},
        {K::Lower, "Full_p", 561, 134, 55, 55},
        {K::Lower, "Full_a", 42, 195, 55, 55},
        {K::Lower, "Full_l", 530, 195, 55, 55},
        {K::Lower, "Full_z", 103, 256, 55, 55},
        {K::Lower, "Full_m", 469, 256, 55, 55},
        {K::Upper, "Full_Q", 12, 134, 55, 55},
        {K::Upper, "Full_M", 469, 256, 55, 55},
        {K::Lower, "Full_Left", 42, 256, 55, 55},
        {K::Lower, "Full_Right", 530, 256, 55, 55},
        {K::Upper, "Full_Del", 561, 12, 55, 55},
        {K::Upper, "Full_Cancel", 622, 12, 115, 55},
        {K::Lower, "Mode_Pad_Up", 622, 73, 115, 55},
        {K::Lower, "Mode_Pad_Low", 622, 134, 115, 55},
        {K::Lower, "Mode_Pad_Sym", 622, 195, 115, 55},
        {K::Lower, "Full_Enter", 622, 256, 115, 55},
        {K::Symbols, "Full_EXCL", 42, 73, 55, 55},
        {K::Symbols, "Full_EQUA", 12, 134, 55, 55},
        {K::Symbols, "Full_YEN", 469, 195, 55, 55},
        {K::Symbols, "Full_SPCE", 195, 256, 334, 55},
        {K::Symbols, "Full_RBRA", 500, 256, 55, 55},
        {K::Symbols, "Full_Left", 12, 256, 55, 55},
        {K::Symbols, "Full_Right", 561, 256, 55, 55},
        {K::Symbols, "Full_Enter", 622, 256, 115, 55},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto keys = byId(K::keys(c.layer));
        // Without this stop, value() would hand back a default shape for a missing key and the
        // failure would look like a wrong position.
        ASSERT_TRUE(keys.contains(QLatin1String(c.id)));
        const Keypad::KeypadShape k = keys.value(QLatin1String(c.id));
        // Compared as lists so that a failure prints all four numbers together.
        EXPECT_EQ(QList<int>({k.x, k.y, k.w, k.h}), QList<int>({c.x, c.y, c.w, c.h}));
        EXPECT_TRUE(k.text.isEmpty());
    }
    // Only the letters differ between the two letter layers.
    for (int i = 0; i < lower.size(); ++i) {
        // Upper-casing makes "Full_q" and "Full_Q" equal and leaves the control keys comparable
        // too. The comparison goes by index, so both layers must also lay their keys in the same
        // order.
        EXPECT_EQ(lower[i].id.toUpper(), upper[i].id.toUpper());
        EXPECT_EQ(lower[i].x, upper[i].x);
    }
    // The braces lie over the space bar, laid after it: a touch on them types
    // them, the rest of the bar a space.
    EXPECT_EQ(keyAt(symbols, 450, 270), QStringLiteral("Full_LBRA"));
    // Both areas hold x 510: the bar runs from 195 to 528 and this brace from 500 to 554. The
    // brace wins only because it comes later in the list, so moving the bar behind the braces
    // would make them type spaces.
    EXPECT_EQ(keyAt(symbols, 510, 270), QStringLiteral("Full_RBRA"));
    EXPECT_EQ(keyAt(symbols, 420, 270), QStringLiteral("Full_SPCE"));
    EXPECT_EQ(keyAt(symbols, 200, 270), QStringLiteral("Full_SPCE"));
    EXPECT_EQ(K::picture(K::Lower), QStringLiteral("../Parts/設定系/キーパット/小文字.png"));
    EXPECT_EQ(K::picture(K::Upper), QStringLiteral("../Parts/設定系/キーパット/大文字.png"));
    EXPECT_EQ(K::picture(K::Symbols), QStringLiteral("../Parts/設定系/キーパット/記号.png"));
}

TEST(FullKeyboardKeys, SymbolKeysTypeTheirCharacters)
{
    // Runs parallel to the string below: the id at an index must type the character at that index,
    // so the two are edited together.
    const char* const ids[]
        = {"EXCL", "DQUO", "HASH", "DOLL", "PERC", "AMPE", "APOS", "LPAR", "RPAR", "EQUA", "TILD",
            "HAT", "SCOL", "COLO", "BAPO", "SLAS", "ASTE", "DASH", "PLUS", "LESS", "GRAT", "QUES",
            "UNDE", "AT", "COMM", "DOT", "YEN", "VBAR", "LKET", "RKET", "SPCE", "LBRA", "RBRA"};
    const QString typed = QStringLiteral("!\"#$%&'()=~^;:`/*-+<>?_@,.\\|[] {}");
    // Has to stop the test on a mismatch, since the loop indexes both sequences with one counter.
    ASSERT_EQ(int(sizeof(ids) / sizeof(ids[0])), typed.size());
    for (int i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(FullKeyboardKeys::symbolOf(QStringLiteral("Full_") + QLatin1String(ids[i])),
            typed.at(i));
    }
    // A null character marks a key that is no symbol, which keeps it apart from the real space
    // typed by "Full_SPCE". Letters count as no symbol here either.
    EXPECT_TRUE(FullKeyboardKeys::symbolOf(QStringLiteral("Full_q")).isNull());
    EXPECT_TRUE(FullKeyboardKeys::symbolOf(QStringLiteral("Full_Del")).isNull());
}

TEST(FullKeyboard, EditingKeysFollowTheCaret)
{
    // Each row opens with the start text, clicks the keys in order and gives the text and caret
    // expected at the end. The caret is the number of characters before it. Three lefts on "abc"
    // take it from 3 to 0, where delete removes the "a" and the caret stays; without them delete
    // takes the "c" and the caret drops to 2. The length rows start one short of the limit, so one
    // key fits and the rest are dropped.
    const struct {
        const char* name;
        const char* start;
        int maxLength;
        QStringList keys;
        const char* text;
        int caret;
    } cases[] = {
        {"opening puts the caret at the end", "abc", 32, {}, "abc", 3},
        {"delete at the start removes the next character", "abc", 32,
            {"Full_Left", "Full_Left", "Full_Left", "Full_Del"}, "bc", 0},
        {"delete at the end is a backspace", "abc", 32, {"Full_Del"}, "ab", 2},
        {"delete inside removes the character after the caret", "abcd", 32,
            {"Full_Left", "Full_Left", "Full_Del"}, "abd", 2},
        {"delete on nothing", "", 32, {"Full_Del"}, "", 0},
        {"left stops at the start", "ab", 32, {"Full_Left", "Full_Left", "Full_Left"}, "ab", 0},
        {"right stops at the end", "ab", 32, {"Full_Left", "Full_Right", "Full_Right"}, "ab", 2},
        {"insert at the caret", "ac", 32, {"Full_Left", "Full_b"}, "abc", 2},
        {"digits and both cases by their ids", "", 32, {"Full_7", "Full_q", "Full_Q"}, "7qQ", 3},
        {"YEN types a backslash, SPCE a space, APOS one apostrophe", "", 32,
            {"Full_YEN", "Full_SPCE", "Full_APOS"}, "\\ '", 3},
        {"an identifier stops at 32", "0123456789012345678901234567890", 32,
            {"Full_a", "Full_b", "Full_c"}, "0123456789012345678901234567890a", 32},
        {"a secret stops at 64", "012345678901234567890123456789012345678901234567890123456789012",
            64, {"Full_x", "Full_y"},
            "012345678901234567890123456789012345678901234567890123456789012x", 64},
        {"an empty id types nothing", "ab", 32, {""}, "ab", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOwner owner;
        // Editing is run without a label or an item list, so these rows depend on the owner's
        // callbacks alone. Owner and keyboard are new for each row, which keeps the recorded
        // requests apart.
        FullKeyboard k(&owner, nullptr, nullptr);
        // The secret flag is false even in the row for 64 characters: the limit comes from the
        // length passed in, not from the flag.
        k.open(QString::fromUtf8(c.start), c.maxLength, false);
        // The layer stays lower-case throughout, yet the rows click "Full_Q" and "Full_YEN" as
        // well: a key is handled by its id, whichever layer is shown.
        EXPECT_EQ(k.layer(), FullKeyboardKeys::Lower);
        for (const QString& id : c.keys)
            k.clickKey(id);
        EXPECT_EQ(k.typedText(), QString::fromUtf8(c.text));
        EXPECT_EQ(k.caret(), c.caret);
        // Every key but an empty id redraws the entry line alone, also where
        // it changed nothing.
        const int keys = int(c.keys.size() - c.keys.count(QString()));
        EXPECT_EQ(
            owner.asked, QStringList(QVector<QString>(keys, QStringLiteral("partial")).toList()));
    }
}

TEST(FullKeyboard, LayerKeysRedrawEverythingAndKeepTheText)
{
    RecordingOwner owner;
    FullKeyboard k(&owner, nullptr, nullptr);
    k.open(QStringLiteral("abc"), 32, false);
    // Moves the caret from 3 to 2, so that the "@" typed later lands before the "c" and shows that
    // the caret survives the layer change.
    k.clickKey(QStringLiteral("Full_Left"));
    k.updateScreenInputSymbol();
    EXPECT_EQ(k.layer(), FullKeyboardKeys::Symbols);
    k.clickKey(QStringLiteral("Full_AT"));
    k.updateScreenInputUpper();
    EXPECT_EQ(k.layer(), FullKeyboardKeys::Upper);
    k.updateScreenInputLower();
    EXPECT_EQ(k.layer(), FullKeyboardKeys::Lower);
    EXPECT_EQ(k.typedText(), QStringLiteral("ab@c"));
    EXPECT_EQ(k.caret(), 3);
    k.clickKey(QStringLiteral("Full_Enter"));
    // In order: the left arrow, the symbol layer, "@", the upper layer, the lower layer and Enter.
    // Enter asks only for the save and for no redraw.
    EXPECT_EQ(owner.asked, (QStringList{"partial", "full", "partial", "full", "full", "save"}));
    // A new opening starts from the field's value on the lower-case layer.
    k.updateScreenInputSymbol();
    // The keyboard stands on the symbol layer with "ab@c" and the caret at 3, so these checks
    // would fail if open() kept any of that.
    k.open(QStringLiteral("xy"), 64, true);
    EXPECT_EQ(k.typedText(), QStringLiteral("xy"));
    EXPECT_EQ(k.caret(), 2);
    EXPECT_EQ(k.layer(), FullKeyboardKeys::Lower);
    EXPECT_TRUE(k.isSecret());
}

TEST(FullKeyboard, EntryLineSplitsAfterFortyCharactersAndMasksSecrets)
{
    const QString s39(39, QLatin1Char('k'));
    const QString s64(64, QLatin1Char('p'));
    // The caret bar counts towards the forty. 39 characters and the bar make 40 and stay on one
    // line at 26 px; 40 characters and the bar make 41, so the bar moves to the second line and
    // both shrink to 18 px. The bar itself is never masked: a secret of 64 gives 40 asterisks,
    // then 24 and the bar.
    const struct {
        const char* name;
        QString text;
        int caret;
        bool secret;
        QString first;
        QString rest;
        int px;
    } cases[] = {
        {"abc with the caret at the end", "abc", 3, false, "abc|", "", 26},
        {"the caret inside", "abc", 1, false, "a|bc", "", 26},
        {"39 and the caret on one line", s39, 39, false, s39 + "|", "", 26},
        {"40 and the caret on two", s39 + "k", 40, false, s39 + "k", "|", 18},
        {"64 masked on two lines", s64, 64, true, QString(40, QLatin1Char('*')),
            QString(24, QLatin1Char('*')) + "|", 18},
        {"masked with the caret among the asterisks", "pw", 1, true, "*|*", "", 26},
        {"empty", "", 0, false, "|", "", 26},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FullKeyboard::EntryLine l = FullKeyboard::entryLine(c.text, c.caret, c.secret);
        EXPECT_EQ(l.first, c.first);
        EXPECT_EQ(l.rest, c.rest);
        EXPECT_EQ(l.px, c.px);
    }
}

// Puts one KeyboardOwner on a recording switchboard and drives it from the display's side: vellum
// sends the touches and yields the drawing requests in the order they were sent. Each request has
// to be read before the next step, or a later check would see an older drawing.
class FullKeyboardScreenTest : public ScreenTest
{
protected:
    void TearDown() override
    {
        // Deleted by hand, ahead of the base class's teardown and of the board, which goes later
        // as a member.
        delete board.screen;
        ScreenTest::TearDown();
    }
    KeyboardOwner* open(const QString& value, int maxLength, bool secret)
    {
        // The constructor already draws the whole screen, so a test has to read that pair with
        // fullRedraw() before its first press().
        auto* s = new KeyboardOwner(&board, value, maxLength, secret);
        board.screen = s;
        return s;
    }
    // Touches one key and reads what it drew.
    SentRequest press(const QString& id)
    {
        // Reads exactly one request, which suits keys that redraw the entry line. A layer key
        // sends two and needs fullRedraw().
        vellum.touch(id);
        return parseRequest(vellum.nextRequest());
    }
    // A full redraw comes as the whole screen, then its foreground: the
    // first of the two, the second read too.
    SentRequest fullRedraw(SentRequest* foreground)
    {
        const SentRequest r = parseRequest(vellum.nextRequest());
        *foreground = parseRequest(vellum.nextRequest());
        return r;
    }

    RecordingSwitchboard board;
};

TEST_F(FullKeyboardScreenTest, ALayerKeyRedrawsTheScreenAndAnEditOnlyTheEntryLine)
{
    open(QStringLiteral("abc"), FullKeyboard::IdLength, false);
    // Opening: the whole screen with the lower-case layer at (25, 130), then
    // the entry line.
    SentRequest fg;
    SentRequest r = fullRedraw(&fg);
    // Only the first two steps are compared; "New" tells a whole screen from a foreground, which
    // starts with "Clear".
    EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"New", "Clear"}));
    EXPECT_EQ(fg.steps, (QStringList{"Clear", "Past", "item", "Flash"}));
    EXPECT_EQ(fg.texts().value(0).label.text, QStringLiteral("abc|"));
    EXPECT_TRUE(r.steps.contains(QStringLiteral("Copy")));
    // The background draws other images too, so the layer's picture is searched for by name and
    // place instead of by position in the list.
    bool layer = false;
    for (const SentItem& i : r.images())
        layer = layer
            || (i.filename == QStringLiteral("../Parts/設定系/キーパット/小文字.png") && i.x == 25
                && i.y == 130);
    EXPECT_TRUE(layer);
    const SentItem* q = r.withId(QStringLiteral("Full_q"));
    ASSERT_TRUE(q);
    // The key's place on its layer plus the layer's origin: 12 + 25 = 37 and 134 + 130 = 264.
    EXPECT_EQ(QList<int>({q->x, q->y, q->w, q->h}), QList<int>({37, 264, 55, 55}));
    // The key is a bare touch area without picture or label; what the user sees is the layer's
    // picture beneath it.
    EXPECT_TRUE(q->filename.isEmpty());
    EXPECT_FALSE(q->label.present);

    vellum.touch(QStringLiteral("Mode_Pad_Sym"));
    r = fullRedraw(&fg);
    EXPECT_EQ(r.steps.mid(0, 2), (QStringList{"New", "Clear"}));
    EXPECT_EQ(fg.texts().value(0).label.text, QStringLiteral("abc|"));
    EXPECT_TRUE(r.withId(QStringLiteral("Full_LBRA")));
    // A key of the old layer left behind would still take touches under the new picture.
    EXPECT_FALSE(r.withId(QStringLiteral("Full_q")));

    r = press(QStringLiteral("Full_SPCE"));
    EXPECT_EQ(r.steps, (QStringList{"Clear", "Past", "item", "Flash"}));
    // Stops here on an empty list, because first() needs an element.
    ASSERT_EQ(r.texts().size(), 1);
    const SentText line = r.texts().first().label;
    EXPECT_EQ(line.text, QStringLiteral("abc |"));
    // 20 px right of and below the keyboard's origin at (25, 130).
    EXPECT_EQ(QList<int>({line.x, line.y}), QList<int>({45, 150}));
    EXPECT_EQ(line.px, QStringLiteral("26"));
    EXPECT_EQ(line.r, QStringLiteral("255"));
    EXPECT_TRUE(r.items.first().id.isEmpty());
}

TEST_F(FullKeyboardScreenTest, ALongSecretShowsAsAsterisksOnTwoLines)
{
    // One character short of the limit, so the next key fills it and the one after is refused.
    KeyboardOwner* s = open(QString(63, QLatin1Char('x')), FullKeyboard::SecretLength, true);
    SentRequest fg;
    (void)fullRedraw(&fg);
    SentRequest r = press(QStringLiteral("Full_y"));
    // 64 asterisks and the bar make 65 characters: 40 on the first line, 25 on the second, which
    // lies 21 px lower.
    ASSERT_EQ(r.texts().size(), 2);
    const SentText first = r.texts().at(0).label;
    const SentText second = r.texts().at(1).label;
    EXPECT_EQ(first.text, QString(40, QLatin1Char('*')));
    EXPECT_EQ(second.text, QString(24, QLatin1Char('*')) + QLatin1Char('|'));
    EXPECT_EQ(QList<int>({first.x, first.y, second.x, second.y}), QList<int>({45, 150, 45, 171}));
    EXPECT_EQ(first.px, QStringLiteral("18"));
    EXPECT_EQ(second.px, QStringLiteral("18"));
    // Full: the next key changes nothing and still redraws the line.
    r = press(QStringLiteral("Full_z"));
    EXPECT_EQ(r.texts().size(), 2);
    // Masking touches only what is drawn; the typed text keeps the real characters, and the
    // refused "z" is absent.
    EXPECT_EQ(s->keyboard.typedText(), QString(63, QLatin1Char('x')) + QLatin1Char('y'));
    // The opening is not listed, since the constructor redraws directly and not through the
    // keyboard's callback.
    EXPECT_EQ(s->redraws, (QStringList{"partial", "partial"}));
}
