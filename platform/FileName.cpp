#include "platform/FileName.h"

namespace platform {
namespace {

// The length of the valid UTF-8 sequence starting at p, or 0.
int ValidSequence(const unsigned char* p, qsizetype left) {
    const unsigned char c = p[0];
    int n;
    char32_t cp;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (left < n)
        return 0;
    for (int i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return n;
}

constexpr char16_t kEscapeBase = 0xDC00;

} // namespace

QString FileNameFromBytes(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        qsizetype run = i;
        int n;
        while (run < size && (n = ValidSequence(p + run, size - run)) > 0)
            run += n;
        if (run > i)
            out += QString::fromUtf8(bytes.constData() + i, run - i);
        i = run;
        if (i < size)
            out += QChar(static_cast<char16_t>(kEscapeBase + p[i++]));
    }
    return out;
}

QByteArray FileNameBytes(const QString& name) {
    QByteArray out;
    out.reserve(name.size());
    qsizetype i = 0;
    const qsizetype size = name.size();
    while (i < size) {
        qsizetype run = i;
        // Runs of ordinary text go through Qt's encoder; escaped bytes, lone
        // low surrogates from U+DC80, go back to what they stood for.
        while (run < size) {
            const char16_t u = name.at(run).unicode();
            if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF &&
                (run == 0 || !QChar::isHighSurrogate(name.at(run - 1).unicode())))
                break;
            ++run;
        }
        if (run > i)
            out += QStringView(name).mid(i, run - i).toUtf8();
        i = run;
        if (i < size)
            out += static_cast<char>(name.at(i++).unicode() - kEscapeBase);
    }
    return out;
}

} // namespace platform
