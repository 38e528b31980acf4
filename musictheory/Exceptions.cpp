/*
 * Builds the library's exception messages and wraps integers into a closed range. Each exception
 * stores its composed message, and what() returns that string's characters, valid while the
 * exception lives. wrapIntoRange widens its int to 64 bits and defers to wrapWideIntoRange.
 */
#include "musictheory/Exceptions.h"

#include "musictheory/WideWrap.h"

namespace varnel {
namespace MusicTheory {

Exception::Exception(const std::string& message) : std::exception(), message(message) {}

Exception::~Exception() = default;

const char* Exception::what() const noexcept { return message.c_str(); }

InternalErrorException::InternalErrorException(const std::string& message) : Exception(message) {}

InvalidOperationException::InvalidOperationException(const std::string& message)
    : Exception(message) {}

OutOfRangeException::OutOfRangeException(const std::string& argumentName, const std::string& detail)
    : Exception("Argument '" + argumentName + "' was out of range. " + detail) {}

InvalidArgumentException::InvalidArgumentException()
    : Exception("One or more argument was invalid.") {}

InvalidArgumentException::InvalidArgumentException(const std::string& argumentName,
                                                   const std::string& detail)
    : Exception("Argument '" + argumentName + "' was invalid. " + detail) {}

int wrapIntoRange(int value, int lower, int upper)
{
    return wrapWideIntoRange(value, lower, upper);
}

int wrapWideIntoRange(int64_t value, int lower, int upper)
{
    // In 64 bits: the range's size and the distances to it can pass int.
    const int64_t size = int64_t{upper} - lower + 1;
    // Values below lower are moved into [lower, upper + 1]: with lower 0 and upper 11, -1 gives 11
    // - 1 + 1 = 11, and -12 gives 12.
    if (value < lower)
        value = upper - ((lower - value) % size) + 1;
    // This modulo turns upper + 1 back into lower and reduces larger values, for example 25 into
    // 1.
    return static_cast<int>(lower + ((value - lower) % size));
}

} // namespace MusicTheory
} // namespace varnel
