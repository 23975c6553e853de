/*
 * Turns a raw sensor reply into a text for the user. fvIsErrorReply decides from the header
 * whether the reply carries an error code; fv_get_error_string then looks that code up in a fixed
 * table and falls back to a numeric text for a code not listed. Each result goes through copyText,
 * which limits it to the caller's buffer. Nothing is kept between calls.
 */
#include "FvErrorText.h"

#include "FvMessage.h"

#include <cstdio>
#include <cstring>

namespace
{

struct ErrorText {
    std::uint8_t code;
    const char* text;
};

// Searched from the start, so the order is free but a code listed twice would show its first text.
// Codes may be missing, such as 0x0C.
const ErrorText kErrorTexts[] = {
    {0x01, "01: コマンドが不正"},
    {0x02, "02: データ長が不正"},
    {0x03, "03: テンプレート番号が不正"},
    {0x04, "04: シリアル通信エラー"},
    {0x05, "05: テンプレートが不正"},
    {0x06, "06: 時間内に指を検出できなかった"},
    {0x07, "07: 時間内に明るさ調整ができなかった"},
    {0x08, "08: 時間内に指の静止を検出できなかった"},
    {0x09, "09: テンプレートが無効"},
    {0x0A, "0A: 認証失敗(1:1)"},
    {0x0B, "0B: 認証失敗(1:N)"},
    {0x0D, "0D: 時間内にコマンドを受信できなかった"},
    {0x0E, "0E: シリアル番号情報が見つからなかった"},
    {0x0F, "0F: 異物を検出したので中止した"},
    {0x10, "10: 認証がキャンセルされた"},
    {0x11, "11: ファームウェアデータが不正"},
    {0x12, "12: テンプレート書き込み失敗"},
    {0x13, "13: ファームウェアアップデート失敗"},
    {0x14, "14: サポートされないテンプレート"},
    {0x15, "15: 異なる指が置かれた"},
    {0x16, "16: 撮影番号が不正"},
    {0x17, "17: 撮影間に指が離されていない"},
    {0x30, "30: 暗号キーが異なる"},
    {0x31, "31: 指定のバンク全てが見つからない"},
    {0x32, "32: 指定されたバンクのうち存在しないものがある"},
    {0x33, "33: 指定のバンクが存在しない"},
    {0x34, "34: 認証対象のテンプレートがない"},
    {0x36, "36: 逐次認証で2回目のコマンドが1回目と異なる"},
    {0x37, "37: 不要な2回目の逐次認証コマンドを発行した"},
    {0x38, "38: バックアップすべきテンプレートが存在しない"},
    {0x70, "70: FlashROMのセクタ消去失敗"},
    {0x71, "71: セクタ書き込み失敗"},
    {0x72, "72: 指定されたテンプレートが存在しない"},
    {0x73, "73: グループ内に同じ識別子がある"},
    {0x74, "74: テンプレート個数の上限に達した"},
    {0x75, "75: グループ内登録件数の上限に達した"},
    {0x76, "76: 指が既にグループ内に登録されている"},
    {0x77, "77: 仕向け先ごとの暗号キーが見つからない"},
    {0x78, "78: チェックサム不一致"},
    {0x79, "79: グループ内に同じデータがある"},
    {0x7A, "7A: グループ識別子が見つからない"},
    {0x7B, "7B: 認識対象のテンプレートが多すぎる"},
    {0x7C, "7C: FlashROM上の内容が不正な状態"},
    {0x7D, "7D: 登録時に異なる指が置かれた"},
    {0x7E, "7E: 登録時に撮影番号が不正"},
    {0x7F, "7F: 登録時に指が離されていない"},
    {0x80, "80: 外光が強すぎて撮影できない"},
    {0x82, "82: 現在の登録モードでは処理できない"},
    {0x83, "83: FlashROMがフォーマットされていない"},
};

void copyText(char* out, std::size_t size, const char* text)
{
    // Without this test size - 1 would wrap round to a huge number. Otherwise at most size - 1
    // bytes are copied, so size 4 leaves three and the zero.
    if (size == 0)
        return;
    const std::size_t n = std::min(std::strlen(text), size - 1);
    std::memcpy(out, text, n);
    out[n] = 0;
}

} // namespace

bool fvIsErrorReply(int length, const std::uint8_t* reply)
{
    // The length is tested first, so a shorter or missing reply is never read. Bytes 1 and 2 are
    // the big-endian payload length: 01 00 01 0A is an error reply with code 0A.
    return length >= 4 && reply[0] == 1 && ((reply[1] << 8) | reply[2]) >= 1;
}

void fv_get_error_string(char* out, std::size_t size, int length, const std::uint8_t* reply)
{
    if (!fvIsErrorReply(length, reply)) {
        copyText(out, size, FvUnknownErrorText);
        return;
    }
    const std::uint8_t code = reply[3];
    for (const ErrorText& e : kErrorTexts) {
        if (e.code == code) {
            copyText(out, size, e.text);
            return;
        }
    }
    // In UTF-8 the text takes 22 bytes and its zero, so 32 are enough.
    char text[32];
    std::snprintf(text, sizeof text, "エラーコード: %02X", code);
    copyText(out, size, text);
}
