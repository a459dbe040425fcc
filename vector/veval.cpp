/*
 * Evaluates a printf-like arithmetic formula over vectors and numbers and leaves the answer in x.
 * The scan turns the infix text into a postfix list, with operators waiting on a stack until their
 * rank or a parenthesis releases them; the calculation then walks that list, folding each operator
 * and its two operands into one node. Nodes pass from the scan to the calculation, which frees
 * them whether it succeeds or fails. The first vector operation works in x itself, and later
 * independent ones work in clones, so operand vectors other than x keep their contents.
 */
#include "vector/veval.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstring>

#include "base/qvBase.h"
#include "vector/vconstruct.h"
#include "vector/vcopy.h"
#include "vector/vfill.h"
#include "vector/voper.h"
#include "vector/vscoper.h"

namespace {

using Node = qvDVEvalStack;

const char *const scanName = "dvevalf";
const char *const calcName = "qvDVEvalStackCalc";

Node *newNode(const char *token)
{
    auto *node = static_cast<Node *>(xqvMalloc(sizeof(Node)));
    if (node == nullptr) return nullptr;
    // Clearing the node leaves allocated at 0, so it owns no vector until targetOf gives it a
    // clone.
    memset(node, 0, sizeof *node);
    qvStrCopy(node->token, sizeof node->token, token);
    return node;
}

// Frees the node and its vector only if the node made that vector; vectors passed in by the
// caller, and x, have allocated at 0 and survive.
void freeNode(Node *node)
{
    if (node->allocated != 0) xdvfree(node->operand.vector);
    _xqvFree(node);
}

bool isOperand(const Node *node)
{
    return node->token[0] == '%';
}

bool isVector(const Node *node)
{
    return strcmp(node->token, "%v") == 0;
}

// A smaller rank binds more tightly; 0 for anything but an operator.
int rank(char op)
{
    // Only differences between ranks matter: with * at 4 and + at 5, 1+2*3 keeps the + waiting
    // until the product is out.
    switch (op) {
    case '^': return 3;
    case '*':
    case '/': return 4;
    case '+':
    case '-': return 5;
    default: return 0;
    }
}

// A doubly linked list that owns its nodes: the output list, or the
// operator stack (its last node is the top).
class NodeList {
public:
    NodeList() = default;
    // Adopts an existing chain, whose outer prev and next links must be null.
    NodeList(Node *first, Node *last) : first_(first), last_(last) {}
    ~NodeList()
    {
        while (last_ != nullptr) release(last_);
    }
    // A copy would make two owners free the same nodes.
    NodeList(const NodeList &) = delete;
    NodeList &operator=(const NodeList &) = delete;

    Node *first() const { return first_; }
    Node *last() const { return last_; }
    bool empty() const { return first_ == nullptr; }

    void append(Node *node)
    {
        node->prev = last_;
        node->next = nullptr;
        (last_ != nullptr ? last_->next : first_) = node;
        last_ = node;
    }

    // The list must not be empty, as unlink reads the node; the caller then owns the result.
    Node *takeLast()
    {
        Node *node = last_;
        unlink(node);
        return node;
    }

    void release(Node *node)
    {
        unlink(node);
        freeNode(node);
    }

    // Hands the nodes over to the caller.
    void detach(Node **first, Node **last)
    {
        *first = first_;
        *last = last_;
        first_ = last_ = nullptr;
    }

private:
    // A neighbour missing on either side means the node is an end of the list, so first_ or last_
    // moves instead. The node must belong to this list.
    void unlink(Node *node)
    {
        (node->prev != nullptr ? node->prev->next : first_) = node->next;
        (node->next != nullptr ? node->next->prev : last_) = node->prev;
        node->prev = node->next = nullptr;
    }

    Node *first_ = nullptr;
    Node *last_ = nullptr;
};

// The low 32 bits of an address, as the debug lines show it.
unsigned long shortAddress(const void *p)
{
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p) & 0xffffffffu);
}

// The vector an operation changes in place, taken from an operand node (the
// right one, operand 2, or the left one): x itself, after a copy of the
// operand, for the first vector operation; x for the node that already holds
// it; otherwise a clone the node owns, so that the caller's vector stays as
// it was. Null when a clone cannot be made.
qvDVector targetOf(Node *node, Node *&result, qvDVector x, bool right)
{
    // The copy has to come before the free, since the operand may be a vector the node owns.
    // Clearing allocated then keeps freeNode from ever freeing x.
    if (result == nullptr) {
        dvcopy(x, node->operand.vector);
        if (node->allocated != 0) xdvfree(node->operand.vector);
        node->allocated = 0;
        node->operand.vector = x;
        result = node;
        return x;
    }
    // In (a+b)*(c+d), x already holds a+b when c+d is reached, so c is cloned here; a node that
    // has its clone goes on using it.
    if (node == result || node->allocated != 0) return node->operand.vector;
    if (right) qvDebug(100, calcName, "original v2 = %lx\n", shortAddress(node->operand.vector));
    qvDVector clone = xdvclone(node->operand.vector);
    if (clone == nullptr) return nullptr;
    if (right) {
        qvDebug(100, calcName, "**** allocate vector in operand2 ****: %lx\n", shortAddress(clone));
    } else {
        qvDebug(10, calcName, "**** allocate vector in operand1 ****\n");
    }
    node->operand.vector = clone;
    node->allocated = 1;
    return clone;
}

double numberOf(const Node *node, const char *label)
{
    qvDebug(100, calcName, "%s = %f\n", label, node->operand.value);
    return node->operand.value;
}

// Reduces the list in place. Everything before the current operator has already been folded to
// operands, so its two arguments are the nodes directly before it. An operator lacking one, such
// as a leading minus, makes the evaluation fail.
bool evaluatePostfix(NodeList &list, qvDVector x)
{
    if (list.empty()) return false;
    Node *result = nullptr;
    for (Node *node = list.first(); node != nullptr;) {
        qvDebug(100, calcName, "token = %s\n", node->token);
        if (isOperand(node)) {
            node = node->next;
            continue;
        }
        Node *right = node->prev;
        if (right == nullptr) {
            qvDebug(10, calcName, "error: operand2 == NULL\n");
            return false;
        }
        Node *left = right->prev;
        if (left == nullptr) {
            qvDebug(10, calcName, "error: operand1 == NULL\n");
            return false;
        }
        // Saved now because the operator's node is released at the end of the step.
        Node *const next = node->next;
        const char *op = node->token;
        // The leading ! asks for swapped operands, needed when the vector being changed is the
        // right one: a-(b+c) holds b+c in x and must still subtract it from a.
        const char reversed[] = {'!', op[0], '\0'};
        if (!isVector(left) && !isVector(right)) {
            const double t1 = numberOf(left, "t1"), t2 = numberOf(right, "t2");
            switch (op[0]) {
            case '*': left->operand.value = t1 * t2; break;
            case '+': left->operand.value = t1 + t2; break;
            case '-': left->operand.value = t1 - t2; break;
            case '/': left->operand.value = t1 / t2; break;
            case '^': left->operand.value = pow(t1, t2); break;
            default: qvDebug(10, calcName, "error: unknown operator %s\n", op); return false;
            }
            // The left node keeps its number token, even %d for a fractional value; later steps
            // test only for %v.
            list.release(right);
        } else if (!isVector(left)) {
            // number op vector: the vector's node holds the result, reversed.
            const double t1 = numberOf(left, "t1");
            qvDVector target = targetOf(right, result, x, true);
            if (target == nullptr) return false;
            dvscoper(target, reversed, t1);
            list.release(left);
        } else if (right == result) {
            // x already holds the right operand and the left is only read, so no clone is needed.
            dvoper(x, reversed, left->operand.vector);
            list.release(left);
        } else {
            qvDVector target = targetOf(left, result, x, false);
            if (target == nullptr) return false;
            if (isVector(right)) {
                dvoper(target, op, right->operand.vector);
            } else {
                dvscoper(target, op, numberOf(right, "t2"));
            }
            list.release(right);
        }
        list.release(node);
        node = next;
    }
    const Node *last = list.last();
    qvDebug(80, calcName, "last_stack->token = %s\n", last->token);
    // No vector operation ran, so x has not been written yet: a lone vector is copied, and a
    // number fills x over its present length, 2*3 giving all sixes.
    if (result == nullptr) {
        if (isVector(last)) {
            dvcopy(x, last->operand.vector);
        } else {
            qvDebug(80, calcName, "result is NULL: value = %f\n", last->operand.value);
            dvinit(x, last->operand.value, 0, x->length);
        }
    }
    return true;
}

// Moves operators of the stack to the output: before a new operator, those
// that bind at least as tightly (left-associative); at the end, all.
void popOperators(NodeList &stack, NodeList &output, const char *token)
{
    // An open parenthesis has rank 0 and would pass the rank test below, so it is stopped here to
    // shield the operators outside it.
    while (!stack.empty() && stack.last()->token[0] != '(') {
        qvDebug(100, scanName, "token = %s, last_op_stack->token = %s\n", token, stack.last()->token);
        // Equal ranks give 0 and pop, so 8-3-2 is (8-3)-2 = 3 and 2^3^2 is 8^2 = 64.
        const int difference = rank(stack.last()->token[0]) - rank(token[0]);
        qvDebug(100, scanName, "prec_diff = %d\n", difference);
        if (difference > 0) break;
        Node *node = stack.takeLast();
        qvDebug(100, scanName, "pop and push operator %s \n", node->token);
        output.append(node);
    }
}

// The conversion at text (just after a '%'): its token and its value from
// the arguments; false for an unknown one.
bool readConversion(const char *&text, va_list &args, Node *&node)
{
    // A format ending right after the % yields a null letter, which is refused below. The text
    // pointer has then passed the terminator, so the caller must stop on false.
    char letter = *text++;
    char token[4] = {'%', letter, '\0', '\0'};
    if (letter == 'l') {
        letter = *text++;
        token[2] = letter;
        if (letter != 'd' && letter != 'f') {
            qvWarning("warning: dvevalf: unknown type: %c\n", letter);
            return false;
        }
    } else if (letter != 'v' && letter != 'd' && letter != 'f') {
        qvWarning("warning: dvevalf: unknown type: %c\n", letter);
        return false;
    }
    node = newNode(token);
    if (node == nullptr) return false;
    if (strcmp(token, "%v") == 0) {
        node->operand.vector = va_arg(args, qvDVector);
    } else if (strcmp(token, "%d") == 0) {
        // Widened to double, so %d/%d with 1 and 2 gives 0.5.
        node->operand.value = va_arg(args, int);
    } else if (strcmp(token, "%ld") == 0) {
        node->operand.value = static_cast<double>(va_arg(args, long));
    } else {
        // Variadic floats are promoted to double, so %f and %lf read the same type.
        node->operand.value = va_arg(args, double);
    }
    return true;
}

bool evaluateFormat(qvDVector x, const char *format, va_list &args)
{
    // x is overwritten before any operand is used, so an operand that is x itself is read after
    // this reset.
    dvinit(x, 0, 0, x->length);
    NodeList output;
    NodeList stack;
    int count = 0;
    for (const char *p = format != nullptr ? format : ""; *p != '\0';) {
        const char c = *p;
        if (c == '\t' || c == ' ' || c == '\\') {
            p++;
            continue;
        }
        if (c == '%') {
            p++;
            Node *operand = nullptr;
            if (!readConversion(p, args, operand)) return false;
            qvDebug(100, scanName, "i = %d, token = %s\n", count++, operand->token);
            output.append(operand);
            continue;
        }
        if (strchr("()+-*/^", c) == nullptr) {
            qvWarning("warning: dvevalf: unknown token: %c\n", c);
            // Ends the scan but not the evaluation: what came before the unknown character is
            // still calculated.
            break;
        }
        p++;
        const char token[] = {c, '\0'};
        qvDebug(100, scanName, "i = %d, token = %s\n", count++, token);
        if (c == ')') {
            // Sends the group's operators out, newest first; neither parenthesis reaches the
            // output.
            for (;;) {
                if (stack.empty()) {
                    qvWarning("warning: dvevalf: wrong parenthesis\n");
                    return false;
                }
                Node *node = stack.takeLast();
                if (node->token[0] == '(') {
                    freeNode(node);
                    break;
                }
                output.append(node);
            }
            continue;
        }
        // An opening parenthesis starts a new operand, so the operators before it must keep
        // waiting.
        if (c != '(') popOperators(stack, output, token);
        Node *node = newNode(token);
        if (node == nullptr) return false;
        qvDebug(100, scanName, "push token %s to operator stack\n", token);
        stack.append(node);
    }
    while (!stack.empty()) {
        Node *node = stack.takeLast();
        qvDebug(100, scanName, "pop and push operator %s \n", node->token);
        output.append(node);
    }
    Node *first = nullptr;
    Node *last = nullptr;
    // Ownership leaves the local list here, so its destructor cannot free the nodes a second time.
    output.detach(&first, &last);
    return qvDVEvalStackCalc(&first, &last, x) == QV_TRUE;
}

} // namespace

// Returns QV_FALSE on a bad conversion, an unmatched closing parenthesis, a missing operand or
// failed allocation. The arguments must match the conversions in type and order.
qvBool dvevalf(qvDVector x, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    const bool stored = evaluateFormat(x, format, args);
    va_end(args);
    return stored ? QV_TRUE : QV_FALSE;
}

// Consumes the postfix list: both of the caller's pointers become null and the nodes are freed
// even on failure.
qvBool qvDVEvalStackCalc(qvDVEvalStack **first, qvDVEvalStack **last, qvDVector x)
{
    NodeList list(*first, *last);
    *first = nullptr;
    *last = nullptr;
    return evaluatePostfix(list, x) ? QV_TRUE : QV_FALSE;
}
