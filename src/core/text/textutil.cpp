/*
 * Cuts text at its first NUL, or strips space characters (code 32) from its ends; each function
 * returns its input itself when there is nothing to cut.
 */
#include "core/text/textutil.h"

QString StripNul(const QString& text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

QString ChopPadSpaces(const QString& text)
{
    qsizetype end = text.size();
    // For "ab  " end stops at 2, giving "ab".
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return end == text.size() ? text : text.left(end);
}

QStringView TrimSpacesView(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.sliced(begin, end - begin);
}

QString TrimSpaces(const QString& text)
{
    const QStringView trimmed = TrimSpacesView(text);
    return trimmed.size() == text.size() ? text : trimmed.toString();
}
