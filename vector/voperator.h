#ifndef QV_VOPERATOR_H
#define QV_VOPERATOR_H

// Operator strings. After an optional leading "!" (the reversal: operand op
// target instead of target op operand) only the first character counts:
// "+", "-", "*", "/" or "^". An unrecognised or null string is a programming
// error: qvFatalError reports it on the library's error stream and ends the
// process with status 1 through the exit hook, without the exit callbacks.

namespace qv {

enum class Arith { plus, minus, times, divide, power };

struct ParsedOperator {
    Arith arith;
    int reverse;  // 1 after a leading "!"
};

// name is the dispatcher's, e.g. "dvoper", for the message
// "<name>: unknouwn operation: <text>".
ParsedOperator parseArith(const char *op, const char *name);

enum class Comparison { le, lt, ge, gt, eq, ne };

// "<=", "<", ">=", ">", "==", "!=", tested in that order on the first one or
// two characters ("<>" is "<"); no reversal.
Comparison parseComparison(const char *op, const char *name);

[[noreturn]] void unknownOperator(const char *name, const char *text);

// "warning: <name>: divide by zero", while warnings are on.
void warnDivideByZero(const char *name);

// Whether the operation's per-operation function takes the reversal flag.
constexpr bool takesReversal(Arith arith)
{
    return arith == Arith::minus || arith == Arith::divide || arith == Arith::power;
}

// The dispatch of the operators with a number as the operand: an empty
// vector returns at once, the operator string unread; otherwise
// apply(arith, reverse).
template <class F>
void dispatchUnlessEmpty(long length, const char *op, const char *name, F apply)
{
    if (length <= 0) return;
    const ParsedOperator parsed = parseArith(op, name);
    apply(parsed.arith, parsed.reverse);
}

} // namespace qv

#endif
