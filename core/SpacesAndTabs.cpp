/*
 * Tells and trims blanks; the two indexes never cross, so a text of blanks alone gives an empty
 * string.
 */
#include "core/SpacesAndTabs.h"

namespace talvor {

bool isSpaceOrTab(QChar character)
{
    // Unicode counts the tab as a control character, not a space separator, hence its own test.
    return character == u'\t' || character.category() == QChar::Separator_Space;
}

QString trimmedOfSpacesAndTabs(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isSpaceOrTab(text.at(begin)))
        ++begin;
    while (end > begin && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.sliced(begin, end - begin).toString();
}

} // namespace talvor
