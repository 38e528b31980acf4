#pragma once

#include <exception>
#include <string>

namespace varnel {
namespace MusicTheory {

// Every failure of the library is one of these five, thrown by value.
class Exception : public std::exception {
public:
    explicit Exception(const std::string& message);
    ~Exception() override;
    const char* what() const noexcept override;

private:
    std::string message;
};

class InternalErrorException : public Exception {
public:
    explicit InternalErrorException(const std::string& message);
};

class InvalidOperationException : public Exception {
public:
    explicit InvalidOperationException(const std::string& message);
};

class OutOfRangeException : public Exception {
public:
    // "Argument '<name>' was out of range. <detail>"
    OutOfRangeException(const std::string& argumentName, const std::string& detail);
};

class InvalidArgumentException : public Exception {
public:
    // "One or more argument was invalid."
    InvalidArgumentException();
    // "Argument '<name>' was invalid. <detail>"
    InvalidArgumentException(const std::string& argumentName, const std::string& detail);
};

// The one number in [lower, upper] congruent to value modulo the range's
// size, for values on either side of the range. Requires lower <= upper.
// Every int gives that number: nothing on the way overflows.
int wrapIntoRange(int value, int lower, int upper);

} // namespace MusicTheory
} // namespace varnel
