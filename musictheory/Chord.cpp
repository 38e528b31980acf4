/*
 * Validates chord types and looks up chord tones. A ChordType copies its name and intervals, then
 * checks the stored copy. A Chord holds a root and its own ChordType, and tone i is the root
 * transposed up by the type's interval i.
 */
#include "musictheory/Chord.h"

#include <algorithm>

#include "musictheory/Exceptions.h"

namespace varnel {
namespace MusicTheory {

ChordType::ChordType(const std::string& name, const std::vector<Interval>& intervals)
    : name(name), intervals(intervals)
{
    const std::vector<Interval>& list = this->intervals;
    if (list.size() < 2)
        throw InvalidArgumentException("intervals", "intervals.size() < 2");
    for (size_t i = 0; i < list.size(); ++i) {
        // Duplicates are checked before order, so a list such as {unison, x, x} reports the
        // duplicate rather than the sort order.
        if (std::count(list.begin(), list.end(), list[i]) != 1)
            throw InvalidArgumentException(
                "intervals", "'intervals' contains multiple instances of the same interval");
        if (list[i] < Interval::unison)
            throw InvalidArgumentException(
                "intervals", "'intervals' contains one or more intervals smaller than Interval::unison");
        if (i > 0 && list[i] <= list[i - 1])
            throw InvalidArgumentException("intervals",
                                           "'intervals' should be sorted in ascending order");
    }
}

// Skips every check, so the type may have zero intervals, and getTone then throws for any index.
ChordType::ChordType(const std::string& name) : name(name) {}

Chord::Chord(const PitchClass& root, const ChordType& type) : root(root), type(type) {}

Chord::~Chord() = default;

PitchClass Chord::getTone(int iAtIndex) const
{
    if (iAtIndex < 0 || iAtIndex >= getNumTones())
        throw OutOfRangeException("iAtIndex", "");
    return root.transposeUp(type.getIntervals()[static_cast<size_t>(iAtIndex)]);
}

} // namespace MusicTheory
} // namespace varnel
