#include "kq/text/KqSearchParser.h"

#include "kq/core/KqException.h"
#include "kq/text/KqSearchInteriorNode.h"
#include "kq/text/KqSearchLeaf.h"
#include "kq/text/KqSearchStringTokenizer.h"

#include <algorithm>
#include <memory>

namespace {
constexpr const char *kClassName = "KqSearchParser";

// The parser is an LR(1) table machine over this grammar. Terminals are the
// tokenizer's numbers: 0 OR, 1 AND, 2 NOT, 3 simple-search, 4 "(", 5 ")",
// 6 end. Non-terminals are numbered from 7 as in kGoto's columns: 7
// Expression, 8 ExpressionTail, 9 Term, 10 TermTail, 11 Factor, 12 Primary,
// 13 Statement. The rules, numbered as in kRules and the R() entries:
//
//    0  Statement      -> Expression end
//    1  Expression     -> Term ExpressionTail
//    2  ExpressionTail -> OR Term ExpressionTail
//    3  ExpressionTail -> (empty)
//    4  Term           -> Factor TermTail
//    5  TermTail       -> AND Factor TermTail
//    6  TermTail       -> (empty)
//    7  Factor         -> Primary
//    8  Factor         -> NOT Primary
//    9  Primary        -> simple-search
//   10  Primary        -> "(" Expression ")"
//
// So AND binds tighter than OR, both group to the left, and NOT applies to
// one simple search or one parenthesised expression (never to another NOT).
// Rule 0 is never reduced: state 18 accepts at the end instead. Its length
// counts Expression only, since end is never pushed.
//
// The states, by the item each one stands for ("." is how far it has read):
//
//    0  Statement -> . Expression end       10  TermTail -> AND Factor TermTail .
//    1  Primary -> simple-search .          11  Expression -> Term . ExpressionTail
//    2  Factor -> NOT . Primary             12  ExpressionTail -> OR . Term ExpressionTail
//    3  Primary -> "(" . Expression ")"     13  ExpressionTail -> OR Term . ExpressionTail
//    4  Factor -> Primary .                 14  Expression -> Term ExpressionTail .
//    5  Factor -> NOT Primary .             15  ExpressionTail -> OR Term ExpressionTail .
//    6  Term -> Factor . TermTail           16  Primary -> "(" Expression . ")"
//    7  TermTail -> AND . Factor TermTail   17  Primary -> "(" Expression ")" .
//    8  TermTail -> AND Factor . TermTail   18  Statement -> Expression . end
//    9  Term -> Factor TermTail .
//
// An empty tail is reduced on the tokens that may follow it: TermTail on
// OR, ")" and end, ExpressionTail on ")" and end; a complete rule likewise
// on its left side's followers. Every other entry is M(n): the message
// kMessages[n] for that token in that state. The tree is built as states are
// entered (SemanticAction): 1 pushes the simple search's leaf, 5 inverts the
// top node, 8 joins the two top nodes with AND and 13 with OR. A change to
// the grammar means new item sets, action and goto rows, and a look at which
// states the semantic actions watch.
//
// An action entry holds its number in the low byte and its kind above it.
constexpr int32_t S(int32_t n) { return n; }
constexpr int32_t R(int32_t n) { return 0x100 | n; }
constexpr int32_t M(int32_t n) { return 0x200 | n; }
constexpr int32_t kAccept = 0x300;
enum ActionKind { kShift = 0, kReduce = 1, kMessage = 2, kAcceptKind = 3 };

// Rows: states; columns: OR AND NOT simple-search ( ) end.
constexpr int32_t kActions[19][7] = {
    {M(0), M(0), S(2), S(1), S(3), M(5), M(2)},          // 0
    {R(9), R(9), M(1), M(1), M(1), R(9), R(9)},          // 1
    {M(3), M(3), M(4), S(1), S(3), M(3), M(3)},          // 2
    {M(0), M(0), S(2), S(1), S(3), M(5), M(0)},          // 3
    {R(7), R(7), M(1), M(1), M(1), R(7), R(7)},          // 4
    {R(8), R(8), M(1), M(1), M(1), R(8), R(8)},          // 5
    {R(6), S(7), M(1), M(1), M(1), R(6), R(6)},          // 6
    {M(6), M(6), S(2), S(1), S(3), M(5), M(7)},          // 7
    {R(6), S(7), M(1), M(1), M(1), R(6), R(6)},          // 8
    {R(4), M(8), M(1), M(1), M(1), R(4), R(4)},          // 9
    {R(5), M(8), M(1), M(1), M(1), R(5), R(5)},          // 10
    {S(12), M(8), M(1), M(1), M(1), R(3), R(3)},         // 11
    {M(9), M(9), S(2), S(1), S(3), M(5), M(7)},          // 12
    {S(12), M(8), M(1), M(1), M(1), R(3), R(3)},         // 13
    {M(10), M(8), M(10), M(10), M(10), R(1), R(1)},      // 14
    {M(10), M(8), M(10), M(10), M(10), R(2), R(2)},      // 15
    {M(5), M(5), M(5), M(5), M(5), S(17), M(5)},         // 16
    {R(10), R(10), M(1), M(1), M(1), R(10), R(10)},      // 17
    {M(11), M(11), M(11), M(11), M(11), M(11), kAccept}, // 18
};

// Non-terminals: 7 Expression .. 12 Primary (13 Statement is never reduced).
constexpr int32_t kFirstNonTerminal = 7;
constexpr int32_t kNone = -1;
// Rows: states; columns: Expression ExpressionTail Term TermTail Factor Primary.
constexpr int32_t kGoto[19][6] = {
    {18, kNone, 11, kNone, 6, 4},               // 0
    {kNone, kNone, kNone, kNone, kNone, kNone}, // 1
    {kNone, kNone, kNone, kNone, kNone, 5},     // 2
    {16, kNone, 11, kNone, 6, 4},               // 3
    {kNone, kNone, kNone, kNone, kNone, kNone}, // 4
    {kNone, kNone, kNone, kNone, kNone, kNone}, // 5
    {kNone, kNone, kNone, 9, kNone, kNone},     // 6
    {kNone, kNone, kNone, kNone, 8, 4},         // 7
    {kNone, kNone, kNone, 10, kNone, kNone},    // 8
    {kNone, kNone, kNone, kNone, kNone, kNone}, // 9
    {kNone, kNone, kNone, kNone, kNone, kNone}, // 10
    {kNone, 14, kNone, kNone, kNone, kNone},    // 11
    {kNone, kNone, 13, kNone, 6, 4},            // 12
    {kNone, 15, kNone, kNone, kNone, kNone},    // 13
    {kNone, kNone, kNone, kNone, kNone, kNone}, // 14
    {kNone, kNone, kNone, kNone, kNone, kNone}, // 15
    {kNone, kNone, kNone, kNone, kNone, kNone}, // 16
    {kNone, kNone, kNone, kNone, kNone, kNone}, // 17
    {kNone, kNone, kNone, kNone, kNone, kNone}, // 18
};

// Grammar rules: left side and length.
struct Rule
{
    int32_t left;
    int32_t length;
};
constexpr Rule kRules[11] = {
    {13, 1}, {7, 2}, {8, 3}, {8, 0}, {9, 2}, {10, 3}, {10, 0}, {11, 1}, {11, 2}, {12, 1}, {12, 3},
};

constexpr const char *kMessages[12] = {
    "Search string must start with a simple search.",
    "Simple searches must be connected with AND or OR.",
    "Search statement can not be empty.",
    "Simple search expected.",
    "Consecutive NOTs are not permitted.",
    "Mismatched parentheses.",
    "AND cannot be immediately followed by a connective.",
    "Unexpected end of search statement.",
    "Parse error : Errant AND",
    "OR cannot be immediately followed by a connective.",
    "Expected end of statement or right parentheses.",
    "Parse error : Final reduction, but unexpended input.",
};

// States the semantic actions watch for.
constexpr int32_t kSimpleSearchShifted = 1;
constexpr int32_t kNotPrimary = 5;
constexpr int32_t kAndFactor = 8;
constexpr int32_t kOrTerm = 13;
} // namespace

KqSearchParser::KqSearchParser(KqRelateTree &tree, const char *relateNodeList,
                               const char *dateFormat)
    : m_tree(tree), m_relateNodeList(relateNodeList), m_dateFormat(dateFormat)
{
}

KqSearchParser::~KqSearchParser() { DiscardNodes(); }

void KqSearchParser::DiscardNodes()
{
    for (KqSearchNode *node : m_nodes)
        delete node;
    m_nodes.clear();
    m_depths.clear();
}

void KqSearchParser::Combine(bool isAnd)
{
    KqSearchNode *right = m_nodes.back();
    KqSearchNode *left = m_nodes[m_nodes.size() - 2];
    int32_t depth = std::max(m_depths.back(), m_depths[m_depths.size() - 2]) + 1;
    if (depth > kMaxDepth)
        KqThrowException("Search statement is nested too deeply; at most %d levels are allowed.",
                         kClassName, static_cast<int>(kMaxDepth));
    auto *node = new KqSearchInteriorNode(m_tree, isAnd, left, right, m_relateNodeList);
    m_nodes.resize(m_nodes.size() - 2);
    m_depths.resize(m_depths.size() - 2);
    m_nodes.push_back(node);
    m_depths.push_back(depth);
}

void KqSearchParser::SemanticAction(int32_t state, KqSearchNode *&node)
{
    KqWithCallpath("SemanticAction()", kClassName, [&] {
        switch (state) {
        case kSimpleSearchShifted:
            m_nodes.push_back(node);
            m_depths.push_back(node->GetLeftChild() != nullptr ? 2 : 1);
            node = nullptr;
            break;
        case kNotPrimary:
            m_nodes.back()->Invert();
            break;
        case kAndFactor:
            Combine(true);
            break;
        case kOrTerm:
            Combine(false);
            break;
        default:
            break;
        }
    });
}

KqSearchNode *KqSearchParser::ParseStatement(const char *statement)
{
    return KqWithCallpath("ParseStatement()", kClassName, [&]() -> KqSearchNode * {
        DiscardNodes();
        m_leaves.clear();
        m_stack.clear();
        KqSearchStringTokenizer tokenizer(m_tree, statement, m_relateNodeList, m_dateFormat);
        // The node the tokenizer returned last, until the node stack takes it.
        KqSearchNode *pending = nullptr;
        try {
            int32_t token = tokenizer.GetNextToken(pending, m_leaves);
            m_stack.push_back(0);
            int32_t state = 0;
            for (;;) {
                int32_t action = kActions[state][token];
                int32_t number = action & 0xFF;
                switch (action >> 8) {
                case kShift:
                    m_stack.push_back(token);
                    m_stack.push_back(number);
                    state = number;
                    SemanticAction(state, pending);
                    token = tokenizer.GetNextToken(pending, m_leaves);
                    break;
                case kReduce: {
                    const Rule &rule = kRules[number];
                    m_stack.resize(m_stack.size() - 2 * static_cast<size_t>(rule.length));
                    int32_t uncovered = m_stack.back();
                    state = kGoto[uncovered][rule.left - kFirstNonTerminal];
                    m_stack.push_back(rule.left);
                    m_stack.push_back(state);
                    SemanticAction(state, pending);
                    break;
                }
                case kMessage:
                    KqGenerateException("%s", kClassName, kMessages[number]);
                case kAcceptKind: {
                    KqSearchNode *root = m_nodes.back();
                    m_nodes.pop_back();
                    m_depths.pop_back();
                    DiscardNodes();
                    return root;
                }
                }
            }
        } catch (...) {
            // The partly built tree goes; so do the leaves it held.
            delete pending;
            DiscardNodes();
            m_leaves.clear();
            throw;
        }
    });
}
