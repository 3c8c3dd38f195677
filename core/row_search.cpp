// The prepared row search: a trie of the literals a path must start with and an Aho-Corasick
// automaton of those it must contain or end with, each node knowing the first row a literal
// ending there completes.
#include "core/row_search.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace camcgi {

namespace {
constexpr uint16_t kNone = 0xFFFF;  // no row; also the most rows a table may have

enum class Form { exact, prefix, suffix, substring, general };

bool has_wildcard(const char *p, size_t len)
{
    return std::memchr(p, '*', len) || std::memchr(p, '?', len);
}

// How an alternative of length len matches, and its literal part.
Form classify(const char *p, size_t len, const char *&literal, size_t &literal_len)
{
    if (len == 0)
        return Form::general;  // matches the empty text only; rare enough for match_one
    if (!has_wildcard(p, len)) {
        literal = p;
        literal_len = len;
        return Form::exact;
    }
    const bool deep_front = len >= 3 && p[0] == '*' && p[1] == '*';
    const bool deep_back = len >= 3 && p[len - 1] == '*' && p[len - 2] == '*';
    if (deep_front && deep_back && len >= 5 && !has_wildcard(p + 2, len - 4)) {
        literal = p + 2;
        literal_len = len - 4;
        return Form::substring;
    }
    if (deep_front && !has_wildcard(p + 2, len - 2)) {
        literal = p + 2;
        literal_len = len - 2;
        return Form::suffix;
    }
    if (deep_back && !has_wildcard(p, len - 2)) {
        literal = p;
        literal_len = len - 2;
        return Form::prefix;
    }
    return Form::general;
}

void lower(uint16_t &slot, uint16_t row)
{
    slot = std::min(slot, row);
}
}  // namespace

// The literals a text must start with ("x" and "x**"): a trie walked from the text's start
// until it leaves it. The literals found anywhere in a text or at its end ("**x**", "**x"): an
// Aho-Corasick automaton with every move precomputed over the literals' characters, so each
// character of the text costs one table step. First rows are kept per node; [0] counts only
// the rows' own patterns, [1] their alternatives too.
struct RowSearch::Automaton {
    struct StartNode {
        uint32_t first_child = 0;  // into start_char and start_child
        uint32_t children = 0;
        uint16_t prefix[2] = {kNone, kNone};  // a literal the text starts with
        uint16_t exact[2] = {kNone, kNone};   // a literal the text is
    };
    std::vector<StartNode> start;
    std::vector<uint8_t> start_char;
    std::vector<uint32_t> start_child;

    // One row per node at offset node * width: the moves by character class (each the offset
    // of the row moved to), then the first rows of the literals found anywhere ending here or at
    // a shorter suffix ([0], [1]), then of the literals the text must end with.
    uint8_t char_class[256] = {};  // 0 for every character no such literal holds
    uint32_t classes = 1;
    std::vector<uint16_t> rows;

    uint16_t first_row(const char *text, int k) const;
};

namespace {
struct Literal {
    const char *text;
    size_t len;
    Form form;
    uint16_t row;
    bool alt;
};

// The first rows of a literal's node: [0] without alternatives, [1] with them.
void note_row(uint16_t *slot, const Literal &l)
{
    if (!l.alt)
        lower(slot[0], l.row);
    lower(slot[1], l.row);
}

// The trie of literals in nodes of kids (children by character); their end nodes, in order.
std::vector<uint32_t> build_trie(const std::vector<const Literal *> &literals,
                                 std::vector<std::map<uint8_t, uint32_t>> &kids)
{
    std::vector<uint32_t> ends;
    kids.assign(1, {});
    for (const Literal *l : literals) {
        uint32_t s = 0;
        for (size_t i = 0; i < l->len; ++i) {
            auto [it, fresh] = kids[s].emplace(static_cast<uint8_t>(l->text[i]), static_cast<uint32_t>(kids.size()));
            if (fresh)
                kids.emplace_back();
            s = it->second;
        }
        ends.push_back(s);
    }
    return ends;
}

void build_start(RowSearch::Automaton &a, const std::vector<const Literal *> &literals)
{
    if (literals.empty())
        return;
    std::vector<std::map<uint8_t, uint32_t>> kids;
    std::vector<uint32_t> ends = build_trie(literals, kids);
    a.start.resize(kids.size());
    for (size_t s = 0; s < kids.size(); ++s) {
        a.start[s].first_child = static_cast<uint32_t>(a.start_char.size());
        a.start[s].children = static_cast<uint32_t>(kids[s].size());
        for (const auto &[c, child] : kids[s]) {
            a.start_char.push_back(c);
            a.start_child.push_back(child);
        }
    }
    for (size_t i = 0; i < literals.size(); ++i) {
        RowSearch::Automaton::StartNode &n = a.start[ends[i]];
        note_row(literals[i]->form == Form::exact ? n.exact : n.prefix, *literals[i]);
    }
}

// False when the rows would not fit the offsets the moves hold.
bool build_any(RowSearch::Automaton &a, const std::vector<const Literal *> &literals)
{
    if (literals.empty())
        return true;
    std::vector<std::map<uint8_t, uint32_t>> kids;
    std::vector<uint32_t> ends = build_trie(literals, kids);
    for (const Literal *l : literals)
        for (size_t i = 0; i < l->len; ++i) {
            uint8_t c = static_cast<uint8_t>(l->text[i]);
            if (!a.char_class[c])
                a.char_class[c] = static_cast<uint8_t>(a.classes++);
        }
    const uint32_t w = a.classes + 4;
    const uint32_t substring = a.classes, suffix = a.classes + 2;
    if (kids.size() * w > 0xFFFF)
        return false;
    a.rows.assign(kids.size() * w, kNone);
    for (size_t i = 0; i < literals.size(); ++i) {
        uint16_t *row = &a.rows[ends[i] * w];
        note_row(row + (literals[i]->form == Form::suffix ? suffix : substring), *literals[i]);
    }
    // Breadth first: a node's failure node (its longest proper suffix in the trie) is complete
    // before it, moves included, so a missing child's move is the failure node's move.
    std::vector<uint32_t> fail(kids.size(), 0);
    std::vector<uint32_t> queue = {0};
    for (size_t qi = 0; qi < queue.size(); ++qi) {
        uint32_t s = queue[qi];
        uint16_t *row = &a.rows[s * w];
        const uint16_t *fail_row = &a.rows[fail[s] * w];
        if (s == 0) {
            std::fill(row, row + a.classes, 0);
        } else {
            std::copy(fail_row, fail_row + a.classes, row);
            for (uint32_t k = a.classes; k < w; ++k)
                row[k] = std::min(row[k], fail_row[k]);
        }
        for (const auto &[c, child] : kids[s]) {
            fail[child] = s == 0 ? 0 : fail_row[a.char_class[c]] / w;
            row[a.char_class[c]] = static_cast<uint16_t>(child * w);
            queue.push_back(child);
        }
    }
    return true;
}
}  // namespace

uint16_t RowSearch::Automaton::first_row(const char *text, int k) const
{
    uint16_t best = kNone;
    if (!start.empty()) {
        uint32_t s = 0;
        const char *p = text;
        for (; *p; ++p) {
            const StartNode &n = start[s];
            const uint8_t *chars = start_char.data() + n.first_child;
            const uint8_t *hit = static_cast<const uint8_t *>(std::memchr(chars, static_cast<uint8_t>(*p), n.children));
            if (!hit)
                break;
            s = start_child[n.first_child + static_cast<uint32_t>(hit - chars)];
            lower(best, start[s].prefix[k]);
        }
        if (!*p)
            lower(best, start[s].exact[k]);
    }
    if (!rows.empty()) {
        const uint16_t *t = rows.data();
        const uint32_t substring = classes + k, suffix = classes + 2 + k;
        uint32_t at = 0;
        for (const char *p = text; *p; ++p) {
            at = t[at + char_class[static_cast<uint8_t>(*p)]];
            lower(best, t[at + substring]);
        }
        lower(best, t[at + suffix]);
    }
    return best;
}

RowSearch::RowSearch(const MimeHandlerRow *table, bool (*mark)(const MimeHandlerRow &row))
{
    std::vector<Literal> literals;
    auto add = [&](const char *pattern, uint16_t row, bool alt) {
        for (const char *p = pattern;;) {
            const char *bar = std::strchr(p, '|');
            size_t len = bar ? static_cast<size_t>(bar - p) : std::strlen(p);
            const char *literal = nullptr;
            size_t literal_len = 0;
            Form form = classify(p, len, literal, literal_len);
            if (form == Form::general)
                general_.push_back({row, alt, p, static_cast<int>(len)});
            else
                literals.push_back({literal, literal_len, form, row, alt});
            if (!bar)
                break;
            p = bar + 1;
        }
    };
    for (const MimeHandlerRow *r = table; r && r->pattern && r->pattern[0] && rows_ + 1 < kNone; ++r, ++rows_) {
        uint16_t row = static_cast<uint16_t>(rows_);
        add(r->pattern, row, false);
        if (r->alt_pattern)
            add(r->alt_pattern, row, true);
        if (mark && mark(*r))
            marked_.push_back(row);
    }
    std::vector<const Literal *> at_start, anywhere;
    for (const Literal &l : literals)
        (l.form == Form::exact || l.form == Form::prefix ? at_start : anywhere).push_back(&l);
    automaton_ = std::make_unique<Automaton>();
    build_start(*automaton_, at_start);
    if (!build_any(*automaton_, anywhere)) {
        // Too many for the moves: those rows keep match_one.
        for (const Literal *l : anywhere)
            general_.push_back({l->row, l->alt, l->text - 2, static_cast<int>(l->len + (l->form == Form::suffix ? 2 : 4))});
        std::stable_sort(general_.begin(), general_.end(),
                         [](const General &x, const General &y) { return x.row < y.row; });
        automaton_->rows.clear();
    }
}

RowSearch::~RowSearch() = default;

size_t RowSearch::footprint() const
{
    size_t bytes = sizeof *this + general_.capacity() * sizeof(General) + marked_.capacity() * sizeof(uint16_t);
    if (automaton_) {
        const Automaton &a = *automaton_;
        bytes += sizeof a + a.start.capacity() * sizeof(Automaton::StartNode) + a.start_char.capacity() +
                 a.start_child.capacity() * sizeof(uint32_t) + a.rows.capacity() * sizeof(uint16_t);
    }
    return bytes;
}

size_t RowSearch::find(const char *text, bool try_alternative) const
{
    if (!text)
        return rows_;
    const int k = try_alternative ? 1 : 0;
    uint16_t best = automaton_ ? automaton_->first_row(text, k) : kNone;
    for (const General &g : general_) {
        if (g.row >= best)
            break;
        if ((!g.alt || try_alternative) && match_one(g.pattern, g.length, text)) {
            best = g.row;
            break;
        }
    }
    return best == kNone ? rows_ : best;
}

MimeHandlerRow *walk_table_row(MimeHandlerRow *table, const char *text, int try_alternative)
{
    for (MimeHandlerRow *row = table; row->pattern && row->pattern[0]; ++row) {
        if (match(row->pattern, text))
            return row;
        if (try_alternative && row->alt_pattern && match(row->alt_pattern, text))
            return row;
    }
    return nullptr;
}

namespace {
struct Prepared {
    const MimeHandlerRow *table;
    const RowSearch *search;
};
constexpr size_t kMaxPrepared = 8;
// Filled while the library loads (the tables' initialisers), read only afterwards; the
// searches live as long as the process.
Prepared g_prepared[kMaxPrepared] = {};
}  // namespace

void prepare_row_search(const MimeHandlerRow *table, bool (*mark)(const MimeHandlerRow &row))
{
    if (!table)
        return;
    size_t rows = 0;
    for (const MimeHandlerRow *r = table; r->pattern && r->pattern[0]; ++r)
        ++rows;
    if (rows >= kNone)
        return;  // row numbers would not fit: the walk serves such a table
    for (Prepared &p : g_prepared) {
        if (p.table == table || !p.table) {
            const RowSearch *old = p.search;
            p.search = new RowSearch(table, mark);
            p.table = table;
            delete old;
            return;
        }
    }
}

const RowSearch *prepared_row_search(const MimeHandlerRow *table)
{
    for (const Prepared &p : g_prepared)
        if (p.table == table)
            return p.search;
    return nullptr;
}

MimeHandlerRow *find_table_row(MimeHandlerRow *table, const char *text, int try_alternative)
{
    const RowSearch *search = prepared_row_search(table);
    if (!search)
        return walk_table_row(table, text, try_alternative);
    size_t i = search->find(text, try_alternative != 0);
    return i < search->rows() ? table + i : nullptr;
}

}  // namespace camcgi
