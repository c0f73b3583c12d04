// Navigation, editing and writing back of node trees.
#include "core/nodes.h"

#include <algorithm>

namespace {

// Searches, edits and writes back trees whose nodes hold attributes and plain elements as parallel
// name and value lists, and own their child nodes. Lookup, counting, deletion and the iterators
// share one name comparison, which ignores a prefix and ASCII case. Iterators only point into the
// tree, so a node they stand on must not be deleted during the walk. Writing back recurses through
// the children and passes values through the escaping functions, which also serve the
// line-oriented XML writer.
inline char16_t FoldAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? c - 32 : c; }

// Only the first colon counts: "x:a:b" gives "a:b". The result is a view into s, so s must outlive
// it.
QStringView AfterFirstColon(const QString& s) {
  const qsizetype c = s.indexOf(QLatin1Char(':'));
  return c < 0 ? QStringView(s) : QStringView(s).mid(c + 1);
}

// Splits a path at its first '/'; an empty rest counts as none.
void SplitPath(const QString& path, QString& head, QString& rest) {
  // "a/b/c" gives head "a" and rest "b/c", so a recursive search goes down one level per call.
  // "a/" acts like "a".
  const qsizetype slash = path.indexOf(QLatin1Char('/'));
  if (slash < 0) {
    head = path;
    rest.clear();
  } else {
    head = path.left(slash);
    rest = path.mid(slash + 1);
  }
}

bool IllegalInXml(char16_t c) {
  return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || c == 0xFFFE || c == 0xFFFF;
}

// Only the digits 0 to 9 go, wherever they stand: "Row12a" becomes "Rowa".
QString RemoveDigits(const QString& s) {
  QString out;
  out.reserve(s.size());
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) out += c;
  return out;
}

}  // namespace

// "x:Item" equals "ITEM", but Cyrillic letters must agree in case, as FoldAscii leaves them alone.
// Lengths are compared after the prefixes are cut off.
bool SameNodeName(const QString& a, const QString& b) {
  const QStringView x = AfterFirstColon(a);
  const QStringView y = AfterFirstColon(b);
  if (x.size() != y.size()) return false;
  for (qsizetype i = 0; i < x.size(); ++i)
    if (FoldAscii(x[i].unicode()) != FoldAscii(y[i].unicode())) return false;
  return true;
}

namespace {
// Most texts need no escaping at all; they are passed on without a copy.
bool NeedsEscape(const QString& text, bool attr) {
  for (QChar ch : text) {
    const char16_t c = ch.unicode();
    // This test must cover each character that EscapeXml and EscapeXmlAttr change; one left out
    // here would pass through unescaped in a text that has no other.
    if (c == u'&' || c == u'"' || c == u'\'' || c == u'<' || c == u'>' || IllegalInXml(c) ||
        (attr && (c == u'\t' || c == u'\n' || c == u'\r')))
      return true;
  }
  return false;
}
}  // namespace

QString EscapeXml(const QString& text) {
  if (!NeedsEscape(text, false)) return text;
  QString s = text;
  // The ampersand goes first. Done later, it would also hit the references made by the other steps
  // and turn "&lt;" into "&amp;lt;".
  s.replace(QLatin1Char('&'), QStringLiteral("&amp;"));
  s.replace(QLatin1Char('"'), QStringLiteral("&quot;"));
  s.replace(QLatin1Char('\''), QStringLiteral("&apos;"));
  s.replace(QLatin1Char('<'), QStringLiteral("&lt;"));
  s.replace(QLatin1Char('>'), QStringLiteral("&gt;"));
  // A character XML 1.0 cannot hold, even as a reference, would make the
  // whole document unreadable for the receiver.
  s.removeIf([](QChar c) { return IllegalInXml(c.unicode()); });
  return s;
}

QString EscapeXmlAttr(const QString& text) {
  if (!NeedsEscape(text, true)) return text;
  // Runs before the replacements below, or it would escape the ampersand of their references.
  QString s = EscapeXml(text);
  // A reader turns these into blanks inside an attribute unless referenced.
  s.replace(QLatin1Char('\t'), QStringLiteral("&#9;"));
  s.replace(QLatin1Char('\n'), QStringLiteral("&#10;"));
  s.replace(QLatin1Char('\r'), QStringLiteral("&#13;"));
  return s;
}

// ------------------------------------------------------------------ reading

TNode* TNode::FindNode(const QString& path) const {
  // Looks at child nodes only; a plain element kept as a name and value pair is not found. The
  // tree keeps ownership of the result.
  QString head, rest;
  SplitPath(path, head, rest);
  // The last matching child decides, even when its own search finds nothing.
  TNode* result = nullptr;
  for (const auto& c : Children)
    if (SameNodeName(c->Name, head)) result = rest.isEmpty() ? c.get() : c->FindNode(rest);
  return result;
}

// An optional hook, unset by default. GetValue calls it for a name with a slash, because it does
// not walk paths and goes on to look for the whole text as one name.
void (*TNode::PathAsName)(const QString& name) = nullptr;

// Attributes hide elements of the same name, and the first match wins. A missing name and an empty
// value both give an empty string.
QString TNode::GetValue(const QString& name) const {
  if (PathAsName && name.contains(QLatin1Char('/'))) PathAsName(name);
  for (int i = 0; i < AttrNames.Count(); ++i)
    if (SameNodeName(AttrNames.At(i), name)) return AttrValues.At(i);
  for (int i = 0; i < ElemNames.Count(); ++i)
    if (SameNodeName(ElemNames.At(i), name)) return ElemValues.At(i);
  return QString();
}

// Child nodes and plain elements count together; attributes do not.
int TNode::CountNodes(const QString& name) const {
  int n = 0;
  for (const auto& c : Children)
    if (SameNodeName(c->Name, name)) ++n;
  for (int i = 0; i < ElemNames.Count(); ++i)
    if (SameNodeName(ElemNames.At(i), name)) ++n;
  return n;
}

TNodeIterator TNode::GetIterator(const QString& name) { return TNodeIterator(this, name); }

// ------------------------------------------------------------------ editing

void TNode::SetValueOrDelete(const QString& name, const QString& value, bool deleteIfEmpty) {
  for (int i = 0; i < AttrNames.Count(); ++i)
    if (SameNodeName(AttrNames.At(i), name)) {
      AttrValues.Put(i, value);  // attributes are never removed
      return;
    }
  // An empty value removes the element, or keeps it from being created, only when deleteIfEmpty is
  // set.
  const bool keep = !value.isEmpty() || !deleteIfEmpty;
  for (int i = 0; i < ElemNames.Count(); ++i)
    if (SameNodeName(ElemNames.At(i), name)) {
      if (keep) {
        ElemValues.Put(i, value);
      } else {
        // Both lists lose the same index, otherwise later names would be paired with the wrong
        // values.
        ElemNames.Delete(i);
        ElemValues.Delete(i);
      }
      return;
    }
  if (keep) AddElement(name, value);
}

void TNode::AddAttribute(const QString& name, const QString& value) {
  AttrNames.Add(name);
  AttrValues.Add(value);
}

// Does not look for an existing name: a second element of the same name is added, and GetValue
// goes on returning the first. SetValueOrDelete replaces instead.
void TNode::AddElement(const QString& name, const QString& value) {
  ElemNames.Add(name);
  ElemValues.Add(value);
}

TNode* TNode::AddNode(std::unique_ptr<TNode> child) {
  // Taken before the move, which leaves child empty.
  TNode* raw = child.get();
  Children.push_back(std::move(child));
  return raw;
}

// The name is ignored; the child is found under its own Name.
TNode* TNode::AddChild(std::unique_ptr<TNode> child, const QString& /*name*/) {
  return AddNode(std::move(child));
}

TNode* TNode::AddCopy(const TNode& source, const QString& newName) {
  // The copy is finished before it is added, so a node can be copied into itself without the copy
  // containing itself.
  return AddNode(CreateCopy(source, newName));
}

// Destroys the matching children with their subtrees, so pointers to them obtained earlier become
// invalid.
void TNode::DeleteNodes(const QString& name) {
  std::erase_if(Children, [&](const std::unique_ptr<TNode>& c) { return SameNodeName(c->Name, name); });
}

// A deep copy that shares no nodes with the source. newName applies to the top node only; the
// recursive calls leave it out, so descendants keep their names.
std::unique_ptr<TNode> TNode::CreateCopy(const TNode& source, const QString& newName) {
  auto copy = std::make_unique<TNode>();
  copy->valid_ = source.valid_;
  copy->treeValid_ = source.treeValid_;
  copy->Text = source.Text;
  copy->Name = newName.isEmpty() ? source.Name : newName;
  copy->AttrNames = source.AttrNames;
  copy->AttrValues = source.AttrValues;
  copy->ElemNames = source.ElemNames;
  copy->ElemValues = source.ElemValues;
  copy->Children.reserve(source.Children.size());
  for (const auto& c : source.Children) copy->AddNode(CreateCopy(*c));
  return copy;
}

// ------------------------------------------------------------------ writing back

QString TNode::ToXml(const QString& name, bool stripDigits, const QString& indent) const {
  static const QString crlf = QStringLiteral("\r\n");
  QString n = name;
  // A name passed in is used as it is, digits included; stripDigits affects only the node's own
  // name.
  if (n.isEmpty()) n = stripDigits ? RemoveDigits(Name) : Name;
  const QString childIndent = QStringLiteral("  ") + indent;
  QString out = QLatin1Char('<') + n;
  for (int i = 0; i < AttrNames.Count(); ++i)
    out += QLatin1Char(' ') + AttrNames.At(i) + QStringLiteral("=\"") + EscapeXmlAttr(AttrValues.At(i)) +
           QLatin1Char('"');
  out += QLatin1Char('>') + crlf;
  // Plain elements come before child nodes, whatever order they were added in. Their names keep
  // their digits even with stripDigits.
  for (int i = 0; i < ElemNames.Count(); ++i) {
    const QString& en = ElemNames.At(i);
    out += childIndent + QLatin1Char('<') + en + QLatin1Char('>') + EscapeXml(ElemValues.At(i)) +
           QStringLiteral("</") + en + QLatin1Char('>') + crlf;
  }
  for (const auto& c : Children)
    out += childIndent + c->ToXml(stripDigits ? RemoveDigits(c->Name) : c->Name, stripDigits, childIndent) +
           crlf;
  // No line break follows: the parent's loop adds it, and the outermost caller gets text without a
  // final one.
  out += QStringLiteral("</") + n + QLatin1Char('>');
  return out;
}

// ------------------------------------------------------------------ iterator

bool TNodeIterator::End() {
  // The end is final: afterwards both Next and Prev return false, and walking again takes a new
  // iterator.
  ended_ = true;
  current_ = nullptr;
  return false;
}

bool TNodeIterator::Next() {
  if (ended_ || !node_) return End();
  const auto& ch = node_->Children;
  const int count = static_cast<int>(ch.size());
  // An index of -1 means the walk has not begun, and the first match may be anywhere. With
  // children A, B, A, a walk over A returns the first and then ends at B.
  if (index_ != -1) {
    // Only the immediately following sibling continues the walk.
    ++index_;
    if (index_ < count && SameNodeName(ch[index_]->Name, name_)) {
      current_ = ch[index_].get();
      return true;
    }
  } else {
    for (int i = 0; i < count; ++i)
      if (SameNodeName(ch[i]->Name, name_)) {
        index_ = i;
        current_ = ch[i].get();
        return true;
      }
  }
  return End();
}

// The mirror of Next: a fresh iterator starts at the last match, one already placed steps back
// from where it stands.
bool TNodeIterator::Prev() {
  if (ended_ || !node_) return End();
  const auto& ch = node_->Children;
  const int count = static_cast<int>(ch.size());
  if (index_ != -1) {
    --index_;
    if (index_ >= 0 && index_ < count && SameNodeName(ch[index_]->Name, name_)) {
      current_ = ch[index_].get();
      return true;
    }
  } else {
    for (int i = count - 1; i >= 0; --i)
      if (SameNodeName(ch[i]->Name, name_)) {
        index_ = i;
        current_ = ch[i].get();
        return true;
      }
  }
  return End();
}

// Searches all children with the iterator's name, wherever the walk stands, and does not move it.
// For "a/b" it finds node "a" in each child and reads "b" there.
TNode* TNodeIterator::FindByValue(const QString& path, const QString& value) const {
  if (!node_) return nullptr;
  QString head, rest;
  SplitPath(path, head, rest);
  for (const auto& c : node_->Children) {
    if (!SameNodeName(c->Name, name_)) continue;
    QString v;
    if (!rest.isEmpty()) {
      const TNode* n = c->FindNode(head);
      // A child without that node is passed over, so it does not match an empty value. Without a
      // slash in the path, a missing name reads as empty and does match.
      if (!n) continue;
      v = n->GetValue(rest);
    } else {
      v = c->GetValue(path);
    }
    if (SameNodeName(v, value)) return c.get();
  }
  return nullptr;
}

// Walks the children of the current node. Once the walk has ended there is none, and the new
// iterator ends at its first step.
TNodeIterator TNodeIterator::GetIterator(const QString& name) const { return TNodeIterator(current_, name); }

TNode* TNodeIterator::FindNode(const QString& path) const {
  return current_ ? current_->FindNode(path) : nullptr;
}

QString TNodeIterator::GetValue(const QString& name) const {
  return current_ ? current_->GetValue(name) : QString();
}

void TNodeIterator::SetValue(const QString& name, const QString& value) {
  // With no current node the call does nothing.
  if (current_) current_->SetValue(name, value);
}
