#ifndef QV_VEVAL_H
#define QV_VEVAL_H

#include "vector/vtypes.h"

// An arithmetic expression over double vectors and numbers, written like a
// printf format: "%v" takes a qvDVector argument, "%d" an int, "%ld" a long,
// "%f" and "%lf" a double; "+", "-", "*", "/" and "^" join them (ordinary
// precedence: "^" binds tighter than "*" and "/", these tighter than "+" and
// "-"; all left-associative), parentheses group them; tabs, spaces and
// backslashes are skipped.
//
// dvevalf clears x's real part, then writes the result into x in place
// (x's length fixes the result's length; operators follow dvoper and
// dvscoper). The caller's operand vectors are never changed. True when a
// result was stored; false for an unknown conversion ("warning: dvevalf:
// unknown type: %c"), a ")" without "(" ("warning: dvevalf: wrong
// parenthesis"), an operator without its operands, or an empty expression.
// Any other character ends the expression with "warning: dvevalf: unknown
// token: %c", and what was read before it is evaluated.

// A token of an expression in a doubly linked list (the postfix output
// list, or the operator stack).
typedef struct _qvDVEvalStack {
    struct _qvDVEvalStack *prev;
    struct _qvDVEvalStack *next;
    char token[4];  // "%v", "%d", "%ld", "%f", "%lf", "(", ")", "+", "-", "*", "/" or "^"
    int allocated;  // 1 when operand.vector is an intermediate vector the node owns
    union {
        double value;       // the number of a number operand
        qvDVector vector;   // the vector of a "%v" operand
    } operand;
} qvDVEvalStack;

qvBool dvevalf(qvDVector x, const char *format, ...);

// Evaluates a postfix list, given by the addresses of its first and last
// node pointers, into x; releases the list and clears both pointers. Nodes
// are blocks of xqvMalloc.
qvBool qvDVEvalStackCalc(qvDVEvalStack **first, qvDVEvalStack **last, qvDVector x);

#endif
