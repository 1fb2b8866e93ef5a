#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <utility>

// A failing step of a handler. The number and the message are what the presenter sees in the
// run-time error box when the failure reaches a handler that does not resume.
class RuntimeError final {
public:
    // The numbers the presenter sees; every error the program raises is one of these.
    enum Number : int {
        InvalidCall = 5,
        Overflow = 6,
        OutOfMemory = 7,
        SubscriptOutOfRange = 9,
        TypeMismatch = 13,
        Internal = 51,
        PathFileAccess = 75,
    };

    int number() const { return number_; }
    const std::string& message() const { return message_; }

    static RuntimeError invalidCall() { return {InvalidCall, "无效的过程调用或参数"}; }
    static RuntimeError overflow() { return {Overflow, "溢出"}; }
    static RuntimeError outOfMemory() { return {OutOfMemory, "内存溢出"}; }
    static RuntimeError subscriptOutOfRange() { return {SubscriptOutOfRange, "下标越界"}; }
    static RuntimeError typeMismatch() { return {TypeMismatch, "类型不匹配"}; }
    static RuntimeError internal() { return {Internal, "内部错误"}; }
    static RuntimeError pathFileAccess() { return {PathFileAccess, "路径/文件访问错误"}; }

private:
    RuntimeError(Number number, std::string message) : number_(number), message_(std::move(message)) {}

    int number_;
    std::string message_;
};

// Thrown by the test stand-in for "end the program" so that nothing after the end runs.
// Deliberately not a RuntimeError: a resume-next step must never swallow the end of the program.
struct ProgramEnded final {};

// Runs one statement of a resume-next handler: a failing statement is skipped silently.
template <class Statement> void resumeNext(Statement&& statement) {
    try {
        std::forward<Statement>(statement)();
    } catch (const RuntimeError&) {
    }
}

// The element `index` of a control array or table, or the subscript error when there is none: inside a
// resume-next handler a bad index skips its one step instead of ending the program as .at() would.
template <class Array> auto& element(Array& array, long long index) {
    if (index < 0 || static_cast<unsigned long long>(index) >= std::size(array))
        throw RuntimeError::subscriptOutOfRange();
    return array[static_cast<std::size_t>(index)];
}
