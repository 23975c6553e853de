/*
 * Draws a touch keypad for one setting and turns touches into changes of its value. The key type
 * decides what is shown: layoutOf gives the touch areas, pictureOf the picture beneath them and
 * KeypadText the text of the value. A click from MyLabel reaches clickMyLabel, which takes the key
 * from the id, changes the value or turns a page, and redraws the foreground. Ids that do not
 * start with Sel, such as Cancel and Enter, are left to the owner. The kinds 勤務区分 and 事由区分 get
 * their keys from DBPanel, ten to a page, and draw them as foreground.
 */
#include "Keypad.h"

#include "DBPanel.h"
#include "KeypadText.h"
#include "MyLabel.h"

#include <QDebug>

#define KP_LOG qDebug().noquote() << "<DBG>" << Q_FUNC_INFO << ":"

namespace
{

QString L(const char* text)
{
    return QString::fromUtf8(text);
}

// The key type tests read as a list of names.
const auto is = &KeypadText::isOneOf;

const QString kPicturePath = QStringLiteral("../Parts/設定系/キーパット/%1.png");
const QString kMaskPicture = QStringLiteral("../Parts/設定系/キーパット/選択マスク3.png");
// The Up and Down keys share this prefix with the list slots. A page turn names it to replace
// those areas, and setFgKeypad2x5 then draws them again.
const QString kListPrefix = QStringLiteral("Sel2x5_");

using Shape = Keypad::KeypadShape;

Shape shape(const char* id, int x, int y, int w, int h)
{
    Shape s;
    // Positions are offsets from the keypad's corner; setBgKeypad adds the corner when it draws.
    s.id = QString::fromLatin1(id);
    s.x = short(x);
    s.y = short(y);
    s.w = short(w);
    s.h = short(h);
    return s;
}

QList<Shape> tenKeys(int x0, int y0)
{
    // The last character of an id is the key clickMyLabel acts on: a digit is typed, F goes to
    // calcFree and C to calcClear.
    static const char* const ids[12] = {"Sel3x4_7", "Sel3x4_8", "Sel3x4_9", "Sel3x4_4", "Sel3x4_5",
        "Sel3x4_6", "Sel3x4_1", "Sel3x4_2", "Sel3x4_3", "Sel3x4_0", "Sel3x4_F", "Sel3x4_C"};
    QList<Shape> out;
    // Keys of 56 pixels stand 60 apart, three to a row. Index 7, the key 2, is in column 1 and row
    // 2, at x0 + 60 and y0 + 120.
    for (int i = 0; i < 12; ++i)
        out << shape(ids[i], x0 + 60 * (i % 3), y0 + 60 * (i / 3), 56, 56);
    return out;
}

QList<Shape> layoutOf(const QString& k)
{
    QList<Shape> out;
    if (is(k, {"するしない", "使用するしない", "自動手動", "有効無効", "専用共用"})) {
        // The digit that ends the id is the value chosen. Here 1 stands above 0 and in the next
        // group 0 above 1, so the two groups cannot share a branch.
        out << shape("Sel2_1", 10, 86, 176, 115) << shape("Sel2_0", 10, 204, 176, 115)
            << shape("Cancel", 189, 86, 56, 116) << shape("Enter", 189, 206, 56, 116);
    } else if (is(k, {"1224", "標準簡易"})) {
        out << shape("Sel2_0", 10, 86, 176, 115) << shape("Sel2_1", 10, 204, 176, 115)
            << shape("Cancel", 189, 86, 56, 116) << shape("Enter", 189, 206, 56, 116);
    } else if (is(k, {"アドレス"})) {
        out << tenKeys(13, 86) << shape("Ping", 192, 86, 116, 56)
            << shape("Cancel", 192, 146, 116, 56) << shape("Delete", 192, 206, 116, 56)
            << shape("Enter", 192, 266, 116, 56);
    } else if (is(k, {"アドレス2"})) {
        // The same places as for アドレス without the Ping key, whose spot stays empty.
        out << tenKeys(13, 86) << shape("Cancel", 192, 146, 116, 56)
            << shape("Delete", 192, 206, 116, 56) << shape("Enter", 192, 266, 116, 56);
    } else if (is(k, {"音量", "スピーカー"})) {
        static const char* const ids[4] = {"Sel4_0", "Sel4_1", "Sel4_2", "Sel4_3"};
        for (int i = 0; i < 4; ++i)
            out << shape(ids[i], 10, 86 + 60 * i, 176, 56);
        out << shape("Cancel", 189, 86, 56, 116) << shape("Enter", 189, 206, 56, 116);
    } else if (is(k, {"出勤退勤"})) {
        static const char* const ids[5] = {"Sel5_0", "Sel5_1", "Sel5_2", "Sel5_3", "Sel5_4"};
        for (int i = 0; i < 5; ++i)
            out << shape(ids[i], 10, 86 + 60 * i, 176, 56);
        out << shape("Cancel", 189, 146, 56, 116) << shape("Enter", 189, 266, 56, 116);
    } else if (is(k, {"勤務区分", "事由区分"})) {
        // The pick list is foreground.
    } else if (is(k, {"音源"})) {
        out << shape("Snd_Sound", 147, 24, 115, 55) << shape("Snd_Enter", 147, 89, 115, 55);
    } else if (k.startsWith(L("照会印刷"))) {
        out << shape("Sel2_0", 13, 14, 173, 114) << shape("Sel2_1", 13, 135, 173, 114)
            << shape("Cancel", 193, 14, 53, 114) << shape("Prn_Enter", 193, 135, 53, 114);
    } else if (is(k, {"メンテナンススタート戻る", "WiFiFW戻る"})) {
        out << shape("Start", 13, 13, 235, 115);
    } else if (is(k, {"メンテナンス戻る"})) {
    } else if (is(k, {"食券フォーマット"})) {
        out << shape("Sel3_0", 10, 86, 176, 70) << shape("Sel3_1", 10, 165, 176, 70)
            << shape("Sel3_2", 10, 244, 176, 70) << shape("Cancel", 189, 86, 56, 116)
            << shape("Enter", 189, 206, 56, 116);
    } else if (is(k, {"年月日期間"})) {
        out << tenKeys(10, 132) << shape("Cancel", 189, 132, 56, 116)
            << shape("Enter", 189, 252, 56, 116);
    } else {
        // A key type not named above gets the ten keys with Cancel and Enter, so a new kind needs
        // a branch only when its keys differ.
        out << tenKeys(10, 86) << shape("Cancel", 189, 86, 56, 116)
            << shape("Enter", 189, 206, 56, 116);
    }
    return out;
}

} // namespace

QString Keypad::pictureOf(const QString& k)
{
    // The picture shows the keys whose touch areas layoutOf places, so a kind that changes here
    // usually has to change there too. Kinds not named fall through to the ten-key picture at the
    // end, as they do in layoutOf.
    if (is(k, {"するしない", "有効無効", "専用共用", "自動手動", "照会印刷1", "照会印刷2"}))
        return k;
    // The choice, sound and start layouts have pictures of their own keys
    // rather than a ten-key picture beneath them.
    if (is(k,
            {"使用するしない", "出勤退勤", "食券フォーマット", "音源", "メンテナンススタート戻る",
                "WiFiFW戻る"}))
        return k;
    if (is(k, {"1224"}))
        return QStringLiteral("12H24H");
    if (is(k, {"標準簡易"}))
        return k;
    if (is(k, {"音量", "スピーカー"}))
        return L("なし小中大");
    if (is(k, {"勤務区分", "事由区分"}))
        return L("テンキーボード追加");
    if (is(k, {"時刻", "時刻設定", "時刻NULL", "勤務時刻", "勤務時刻2", "時刻帯", "年月日設定"})
        || k.startsWith(L("磁気カード")))
        return L("チルダ入力欄");
    if (is(k, {"年月日期間"}))
        return L("テンキードット入力欄3");
    if (is(k, {"アドレス"}))
        return QStringLiteral("PING");
    if (is(k, {"アドレス2"}))
        return L("PINGなし");
    return L("テンキードット入力欄");
}

Keypad::Keypad(
    QObject* parent, short x, short y, QString keyType, QList<int> values, bool enabledImage)
    : QObject(parent)
{
    KP_LOG << "ctor.";
    this->values = values;
    // The list must hold at least one entry because at(0) is read below; -1 stands for no value.
    if (this->values.isEmpty())
        this->values.append(-1);
    myLabel = MyLabel::getInstance();
    this->enabledImage = enabledImage;
    isActive = true;
    setPositionAndKeyType(x, y, keyType);
    setOriginalValue(this->values.at(0));
    // Connected last, so a click finds the value and the layout ready. An owner that connects
    // after creating the keypad gets each click after the keypad has handled it.
    connect(myLabel, &MyLabel::clicked, this, &Keypad::clickMyLabel);
}

Keypad::~Keypad()
{
    KP_LOG << "dest.";
    // Only this keypad's connections are cut; other receivers of the shared label keep theirs.
    if (myLabel)
        disconnect(myLabel, nullptr, this, nullptr);
}

void Keypad::setPositionAndKeyType(short px, short py, QString k)
{
    x = px;
    y = py;
    setKeyType(k);
    // The list is read only when its kind differs from the one already loaded, so a mere change of
    // position costs no database read.
    if (is(k, {"勤務区分"}) && k != listKeyType)
        loadKinkuList();
    else if (is(k, {"事由区分"}) && k != listKeyType)
        loadJiyuuList();
}

void Keypad::setMasterCardFlg(bool on)
{
    masterCardFlg = on;
    // The flag decides which slots get an id, so the loaded list is marked as stale. It is rebuilt
    // at the next setPositionAndKeyType and stays as it is until then.
    listKeyType.clear();
}

template <class Item> void Keypad::fillList(const QList<Item>& list)
{
    listCount = list.size();
    page = 0;
    // Pages count from 0, so this is the index of the last one: 10 items give 9 / 10 = 0, and 11
    // give 10 / 10 = 1.
    maxPage = listCount > 0 ? (listCount - 1) / 10 : 0;
    shapes.clear();
    for (int i = 0; i < list.size(); ++i) {
        const Item& slot = list.at(i);
        Shape s;
        // An item that needs the master card, or has no code, still takes up its slot but with no
        // id or text, so the items after it keep their places.
        if ((!slot.need_mastercard || masterCardFlg) && !slot.kubun.isEmpty()) {
            s.id = kListPrefix + slot.kubun;
            s.text = slot.name;
        }
        // Two columns and five rows, starting over on each page. Item 13 is in column 1 and row 6
        // % 5 = 1, at 133, 73.
        s.x = short(12 + 121 * (i % 2));
        s.y = short(13 + 60 * ((i / 2) % 5));
        s.w = 115;
        s.h = 55;
        shapes.append(s);
    }
}

void Keypad::loadKinkuList()
{
    KP_LOG << L("勤務区分項目取得");
    QList<DBPanel::KinkuItem> list;
    // A failed read leaves listKeyType and the old list alone, so the next setPositionAndKeyType
    // with this kind tries again. loadJiyuuList does the same.
    if (!DBPanel::getKinkus(&list))
        return;
    listKeyType = keyType;
    fillList(list);
}

void Keypad::loadJiyuuList()
{
    KP_LOG << L("事由区分項目取得");
    QList<DBPanel::JiyuuItem> list;
    if (!DBPanel::getJiyuus(&list))
        return;
    listKeyType = keyType;
    fillList(list);
}

void Keypad::setBackground()
{
    KP_LOG << "enabled image:" << enabledImage;
    if (enabledImage)
        setKeypadImage();
    // The picture depends on enabledImage and the touch areas on isActive, so an inactive keypad
    // can be shown without keys that answer.
    if (isActive)
        setKeypadLabel();
}

void Keypad::setForeground()
{
    // This kind has no foreground; the settings screen shows the choice through its own background
    // picture.
    if (is(keyType, {"食券フォーマット"}))
        return;
    if (is(keyType, {"勤務区分", "事由区分"}))
        setFgKeypad2x5();
    else if (keyType.startsWith(L("照会印刷")))
        setKeypadMask();
    else if (keyType.startsWith(L("メンテナンス")))
        return;
    else
        setKeypadValue();
}

void Keypad::updateScreen()
{
    if (is(keyType, {"食券フォーマット"}))
        return;
    myLabel->setPast();
    setForeground();
    myLabel->setFlash();
}

void Keypad::setKeypadImage()
{
    KP_LOG << "KeyType:" << keyType;
    myLabel->initItem(&item);
    item.x = x;
    item.y = y;
    item.filename = kPicturePath.arg(pictureOf(keyType));
    myLabel->setItem(&item);
}

void Keypad::sendShapes(const QList<Shape>& list)
{
    for (const Shape& s : list)
        setBgKeypad(s);
}

void Keypad::setKeypadLabel()
{
    KP_LOG << "KeyType:" << keyType;
    sendShapes(layoutOf(keyType));
}

void Keypad::setBgKeypad(Keypad::KeypadShape s)
{
    myLabel->initItem(&item);
    if (isActive)
        item.id = s.id;
    item.x = x + s.x;
    item.y = y + s.y;
    item.w = s.w;
    item.h = s.h;
    if (!s.text.isEmpty()) {
        // Margin 1 centres the text on x, so x is the middle of the key: a slot at 12 with width
        // 115 has its text at 12 + 57 = 69 from the keypad's corner.
        item.label.x = x + s.x + s.w / 2;
        item.label.y = y + s.y + 4;
        item.label.px = 36;
        item.label.margin = 1;
        item.label.r = 0;
        item.label.g = 0;
        item.label.b = 0;
        item.label.a = 255;
        item.label.text = s.text;
    }
    myLabel->setItem(&item);
}

QString Keypad::getCalcText(QString* second) const
{
    return KeypadText::display(keyType, value, second);
}

void Keypad::setKeypadValue()
{
    if (is(keyType, {"WiFiFW戻る"}))
        return;
    QString second;
    const QString text = getCalcText(&second);
    // These kinds are drawn at 32 pixels instead of 44. The address keypads are also wider, with
    // keys up to 308 instead of 245, so their text is centred further right.
    const bool small
        = is(keyType, {"時刻帯", "日前まで", "年月日設定", "年月日期間", "アドレス", "アドレス2"});
    const bool address = is(keyType, {"アドレス", "アドレス2"});
    const int px = small ? 32 : 44;
    const int top = y + (small ? 26 : 20);
    const int centre = x + (address ? 160 : 130);
    auto send = [&](const QString& t, int ty) {
        myLabel->initItem(&item);
        item.label.x = centre;
        item.label.y = ty;
        item.label.px = px;
        item.label.margin = 1;
        item.label.r = 255;
        item.label.g = 255;
        item.label.b = 255;
        item.label.a = 255;
        item.label.text = t;
        myLabel->setItem(&item);
    };
    send(text, top);
    // Only some values have a second line; for the small kinds it stands at y + 26 + 40 = y + 66.
    if (!second.isEmpty())
        send(second, top + 40);
}

void Keypad::setKeypadMask()
{
    KP_LOG << "KeyType:" << keyType;
    const int v = getValues().value(0, -1);
    // The offsets 14 and 135 are those of Sel2_0 and Sel2_1 in the 照会印刷 layout, so the mask lies
    // on the chosen key. Any other value leaves both unmasked.
    if (v == 0)
        setFgKeypadMask(short(x + 13), short(y + 14));
    else if (v == 1)
        setFgKeypadMask(short(x + 13), short(y + 135));
}

void Keypad::setFgKeypadMask(short mx, short my)
{
    myLabel->initItem(&item);
    item.x = mx;
    item.y = my;
    item.filename = kMaskPicture;
    myLabel->setItem(&item);
}

void Keypad::setFgKeypad2x5()
{
    KP_LOG << L("右側のボタンを配置");
    // These keys go out with each foreground, since a page turn drops the areas of Up and Down.
    sendShapes({shape("Sel2x5_Up", 252, 13, 56, 56), shape("Cancel", 252, 73, 56, 116),
        shape("Delete", 252, 193, 56, 56), shape("Sel2x5_Down", 252, 253, 56, 56)});
    KP_LOG << L("各区分のボタンを配置");
    for (int i = 0; i < 10; ++i) {
        // Page 1 shows the items 10 to 19. The loop ends at the first index past the list, so the
        // last page may be short.
        const int index = page * 10 + i;
        if (index >= listCount || index >= shapes.size())
            break;
        setBgKeypad(shapes.at(index));
    }
}

// A page turn replaces the slots' touch areas (New), and keeps every other
// area of the screen beneath: the owner's keys stay live although only the
// keypad redraws.
void Keypad::nextPage()
{
    myLabel->setNewKeepingAreas(kListPrefix);
    // The page stops at maxPage, and prevPage stops at 0. The request is opened even when the page
    // does not change, because clickMyLabel redraws either way.
    if (page < maxPage)
        ++page;
}

void Keypad::prevPage()
{
    myLabel->setNewKeepingAreas(kListPrefix);
    if (page > 0)
        --page;
}

void Keypad::clickMyLabel(MyLabel* obj, QString id)
{
    // Every keypad sees every touch, those typed on another keypad or on the
    // full keyboard included (a password, a code): only the keypad that takes
    // a key logs it, and not while it takes a secret.
    if (!isActive || secret() || id.startsWith(QLatin1String("Full")))
        KP_LOG << "Active:" << isActive;
    else
        KP_LOG << "Active:" << isActive << "ID:" << id;
    if (!obj || !id.startsWith(QLatin1String("Sel")) || !isActive)
        return;
    QString key;
    // Up and Down are whole words, so the part after the seven characters of Sel2x5_ is taken;
    // elsewhere the last character is the key, as 7 in Sel3x4_7.
    if (id == QLatin1String("Sel2x5_Up") || id == QLatin1String("Sel2x5_Down"))
        key = id.mid(7);
    else
        key = id.right(1);
    if (!secret())
        KP_LOG << "Value:" << key;
    if (key == QLatin1String("C"))
        calcClear();
    else if (key == QLatin1String("F"))
        calcFree();
    else if (key == QLatin1String("Up"))
        prevPage();
    else if (key == QLatin1String("Down"))
        nextPage();
    else
        calcValue(key);
    updateScreen();
}

QString Keypad::toText(QString keyType, int value, bool clampNegative)
{
    // This function and those below only forward, so a change to how a value reads belongs in
    // KeypadText.
    return KeypadText::toText(keyType, value, clampNegative);
}

QString Keypad::toTextFromMinute(int v)
{
    return KeypadText::toTextFromMinute(v);
}

QString Keypad::toTextFromTokeiGamen(int v)
{
    return KeypadText::toTextFromTokeiGamen(v);
}

QString Keypad::toTextFromVolume(int v)
{
    return KeypadText::toTextFromVolume(v);
}

QString Keypad::toTextFromSpeaker(int v)
{
    return KeypadText::toTextFromSpeaker(v);
}

QString Keypad::toTextFromWorkType(int v)
{
    return KeypadText::toTextFromWorkType(v);
}

QString Keypad::toTextFromBentoTichet(int v)
{
    return KeypadText::toTextFromBentoTichet(v);
}
