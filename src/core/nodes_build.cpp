// The node-class registry, the XML reader and the builders of TNode.
#include "core/nodes_read.h"

#include <libxml/encoding.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include <QBuffer>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <climits>
#include <cstring>
#include <exception>
#include <functional>
#include <string_view>

#include "core/nodes.h"
#include "core/misc_codes.h"
#include "core/xml_cp1251.h"

class TNodeSaxBuilder;

namespace {

// ------------------------------------------------------------------ registry

struct TAttrEntry {
  TAttrInfo info;
  QByteArray utf8;  // matched byte for byte against the document's names
};

struct TNodeEntry {
  TNodeInfo info;
  QByteArray whole;     // UTF-8 name
  QByteArray stripped;  // UTF-8 name after its first ':'
};

struct TClassEntry {
  std::vector<int> attrs;  // indices into Registry::attrInfos
  std::vector<int> nodes;  // indices into Registry::nodeInfos
  std::vector<QStringList> choices;  // each: one of these children at least
};

struct Registry {
  std::vector<TAttrEntry> attrInfos;
  std::vector<TNodeEntry> nodeInfos;
  QHash<QString, TClassEntry> classes;
  QSet<QByteArray> modules;
};

// Created on first use, so schema modules may register at any moment.
Registry& Reg() {
  static Registry r;
  return r;
}

QByteArray StripPrefix(const QByteArray& name) {
  const qsizetype c = name.indexOf(':');
  return c < 0 ? name : name.mid(c + 1);
}

inline unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }

// UTF-8 names compared ignoring the case of Latin letters only: bytes of
// other characters are all above 0x7F and must be equal.
bool SameAsciiCase(const char* a, qsizetype na, const char* b, qsizetype nb) {
  if (na != nb) return false;
  for (qsizetype i = 0; i < na; ++i)
    if (FoldAscii(static_cast<unsigned char>(a[i])) != FoldAscii(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// ------------------------------------------------------------------ reader

QString Trim32(const QString& s) {
  qsizetype b = 0, e = s.size();
  while (b < e && s[b].unicode() <= 32) ++b;
  while (e > b && s[e - 1].unicode() <= 32) --e;
  return (b == 0 && e == s.size()) ? s : s.mid(b, e - b);
}

QString FromXml(const xmlChar* s) {
  return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// The qualified name of an element or attribute: prefix kept.
QByteArray QualifiedName(const xmlChar* name, const xmlChar* prefix) {
  QByteArray out;
  if (prefix) {
    out = reinterpret_cast<const char*>(prefix);
    out += ':';
  }
  out += reinterpret_cast<const char*>(name);
  return out;
}

QByteArray QualifiedName(const xmlChar* name, const xmlNs* ns) {
  return QualifiedName(name, ns ? ns->prefix : nullptr);
}

// QualifiedName(name, prefix) == qualified, without building the name: the
// builder asks it for every registered attribute of every element.
bool IsQualifiedName(const xmlChar* name, const xmlChar* prefix, const QByteArray& qualified) {
  const char* q = qualified.constData();
  const char* const end = q + qualified.size();
  if (prefix) {
    for (const xmlChar* c = prefix; *c; ++c, ++q)
      if (q == end || *q != static_cast<char>(*c)) return false;
    if (q == end || *q++ != ':') return false;
  }
  for (const xmlChar* c = name; *c; ++c, ++q)
    if (q == end || *q != static_cast<char>(*c)) return false;
  return q == end;
}

// The encoding named in the XML declaration, empty when there is none.
QByteArray DeclaredEncoding(const QByteArray& bytes) {
  if (!bytes.startsWith("<?xml")) return QByteArray();
  const qsizetype end = bytes.indexOf("?>");
  if (end < 0 || end > 512) return QByteArray();
  static const QRegularExpression re(QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
  const QRegularExpressionMatch m = re.match(QString::fromLatin1(bytes.left(end)));
  return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

// Our documents never declare entities; expanding them while the tree is
// built takes time and memory out of all proportion to the input (one
// declared text referenced thousands of times). The parser stops at the first
// declaration, so the document costs no more than what was read up to it.
// Element nesting is capped as well: node trees are built recursively, and
// no document of ours comes near this depth.
constexpr int kMaxXmlDepth = 256;

struct TEntityStop {
  bool declared = false;
  bool tooDeep = false;
  bool subset = false;       // the DOCTYPE has an internal subset
  bool subsetRefused = false;
  bool tooManyAttributes = false;
  QByteArray input;          // what the parser reads
  int line = 0;
  internalSubsetSAXFunc internalSubset = nullptr;  // libxml2's own handler
  startElementNsSAX2Func startElement = nullptr;  // libxml2's own handler (the DOM)
  TNodeSaxBuilder* builder = nullptr;             // or the node tree built as the parse goes
};

int InputLine(xmlParserCtxtPtr ctxt) { return ctxt->input ? ctxt->input->line : 0; }

void RefuseEntityDecl(void* userData, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  auto* stop = ctxt ? static_cast<TEntityStop*>(ctxt->_private) : nullptr;
  if (!stop || stop->declared) return;
  stop->declared = true;
  stop->line = InputLine(ctxt);
  xmlStopParser(ctxt);
}

void StartNode(TNodeSaxBuilder& b, const xmlChar* localname, const xmlChar* prefix, int nbNamespaces,
               const xmlChar** namespaces, int nbAttributes, const xmlChar** attributes);

void StartElementCapped(void* userData, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                        int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                        const xmlChar** attributes) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  auto* stop = static_cast<TEntityStop*>(ctxt->_private);
  // nameNr counts the open ancestors of the element being started.
  if (ctxt->nameNr >= kMaxXmlDepth) {
    if (!stop->tooDeep) {
      stop->tooDeep = true;
      stop->line = InputLine(ctxt);
      xmlStopParser(ctxt);
    }
    return;
  }
  if (stop->startElement)
    stop->startElement(userData, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                       attributes);
  else
    StartNode(*stop->builder, localname, prefix, nbNamespaces, namespaces, nbAttributes, attributes);
}

QString WithLine(QString msg, int line) {
  if (line > 0) msg += QStringLiteral(" (строка %1)").arg(line);
  return msg;
}

QString EntityMessage(int line) {
  return WithLine(QStringLiteral("Недопустимый XML: документ объявляет сущности (ENTITY)"), line);
}

QString DepthMessage(int line) {
  return WithLine(QStringLiteral("Недопустимый XML: вложенность элементов больше %1 уровней").arg(kMaxXmlDepth),
                  line);
}

// libxml2 checks each attribute of an element against all the others, so
// one element with a hundred thousand attributes parses for minutes. No
// document of ours has an element with more than a few dozen (namespace
// declarations included).
constexpr int kMaxXmlAttributes = 256;

// The attribute count runs over the very text the parser reads (UTF-8, see
// ParserInput), before the parse. It follows the grammar as far as it must
// to know where start tags are: comments, processing instructions, CDATA
// sections and the DOCTYPE with its internal subset are passed over only
// when they are well formed. libxml2 goes on after an error (comments left
// at a bad character, a DOCTYPE left in the middle of a declaration) and may
// then read a start tag from inside what looked like one of them, so from
// the first construct that is not well formed on, every '<' that may open a
// tag is counted, wherever it stands. Either way a start tag is counted up
// to its '>' or to the next '<': libxml2 ends an element's attributes at a
// '<' whatever the quotes say.
class TAttributeScan {
 public:
  TAttributeScan(const char* begin, const char* end) : begin_(begin), end_(end) {}

  // The line of the first element over the cap, or 0.
  int Run() {
    const char* p = begin_;
    if (end_ - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) p += 3;
    if (end_ - p >= 6 && std::memcmp(p, "<?xml", 5) == 0 && IsBlank(p[5]) && !XmlDeclaration(p))
      return Suspicious(p);
    while (p < end_) {
      const char* lt = Find(p, '<');
      if (!lt) return 0;
      const char* q = lt + 1;
      if (q == end_) return 0;
      if (*q == '/') {
        p = PastEndTag(q + 1);
      } else if (*q == '?') {
        if (!Instruction(q + 1, p)) return Suspicious(lt);
      } else if (*q == '!') {
        if (Starts(q, "!--")) {
          if (!Comment(q + 3, p)) return Suspicious(lt);
        } else if (inContent_ && Starts(q, "![CDATA[")) {
          if (!Cdata(q + 8, p)) return Suspicious(lt);
        } else if (!inContent_ && !doctype_ && Starts(q, "!DOCTYPE")) {
          doctype_ = true;
          if (!Doctype(q + 8, p)) return Suspicious(lt);
        } else {
          return Suspicious(lt);
        }
      } else {
        inContent_ = true;
        if (!StartTag(lt, p)) return LineOf(lt);
      }
    }
    return 0;
  }

 private:
  static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  static bool IsAsciiNameStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
  }
  static bool IsAsciiName(char c) {
    return IsAsciiNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
  }

  const char* Find(const char* p, char c) const {
    return p < end_ ? static_cast<const char*>(memchr(p, c, size_t(end_ - p))) : nullptr;
  }
  const char* Find(const char* p, std::string_view s) const {
    return p < end_ ? static_cast<const char*>(memmem(p, size_t(end_ - p), s.data(), s.size())) : nullptr;
  }
  bool Starts(const char* p, std::string_view s) const {
    return size_t(end_ - p) >= s.size() && std::memcmp(p, s.data(), s.size()) == 0;
  }
  int LineOf(const char* p) const { return 1 + int(std::count(begin_, p, '\n')); }

  // Characters at which libxml2 leaves a comment, an instruction, a CDATA
  // section or a literal: controls, U+FFFE and U+FFFF, surrogates, code
  // points above U+10FFFF (and, to be safe, bytes that are never UTF-8).
  static bool CleanText(const char* p, const char* e) {
    for (; p < e; ++p) {
      const auto c = static_cast<unsigned char>(*p);
      if (c < 0x20) {
        if (c != '\t' && c != '\n' && c != '\r') return false;
      } else if (c >= 0xC0) {
        const auto n = p + 1 < e ? static_cast<unsigned char>(p[1]) : 0;
        if (c < 0xC2 || c >= 0xF5 || (c == 0xED && n >= 0xA0) || (c == 0xF4 && n >= 0x90) ||
            (c == 0xEF && n == 0xBF && p + 2 < e && static_cast<unsigned char>(p[2]) >= 0xBE))
          return false;
      }
    }
    return true;
  }

  // <?xml ... ?> at the start: on an error in it libxml2 goes on after the
  // first '>', so that must be its end.
  bool XmlDeclaration(const char*& p) const {
    const char* gt = Find(p, '>');
    if (!gt || gt - p < 7 || gt[-1] != '?') return false;
    if (memchr(p + 1, '<', size_t(gt - p - 1)) || !CleanText(p, gt)) return false;
    p = gt + 1;
    return true;
  }

  // After "<?": a target of ASCII name characters, then anything up to "?>".
  bool Instruction(const char* q, const char*& next) const {
    if (q == end_ || !IsAsciiNameStart(*q)) return false;
    while (q < end_ && IsAsciiName(*q)) ++q;
    const char* close = Find(q, "?>");
    if (!close || !CleanText(q, close)) return false;
    next = close + 2;
    return true;
  }

  // After "<!--": no "--" before the "-->", which is no "--->" either.
  bool Comment(const char* q, const char*& next) const {
    const char* close = Find(q, "-->");
    if (!close || Find(q, "--") != close || (close > q && close[-1] == '-') || !CleanText(q, close)) return false;
    next = close + 3;
    return true;
  }

  bool Cdata(const char* q, const char*& next) const {
    const char* close = Find(q, "]]>");
    if (!close || !CleanText(q, close)) return false;
    next = close + 3;
    return true;
  }

  // A quoted literal of the DOCTYPE: no '<' in it, where libxml2 would
  // stop and might go on with a start tag.
  bool Literal(const char*& q) const {
    const char quote = *q;
    const char* close = Find(q + 1, quote);
    if (!close || memchr(q + 1, '<', size_t(close - q - 1)) || !CleanText(q + 1, close)) return false;
    q = close + 1;
    return true;
  }

  // After "<!DOCTYPE": the name and external id, then the internal subset
  // of markup declarations (literals inside), comments, instructions and
  // parameter entity references, then '>'.
  bool Doctype(const char* q, const char*& next) const {
    while (q < end_) {  // the name and the external id
      const char c = *q;
      if (c == '"' || c == '\'') {
        if (!Literal(q)) return false;
      } else if (c == '>') {
        next = q + 1;
        return true;
      } else if (c == '[') {
        ++q;
        break;
      } else if (c == '<' || c == ']') {
        return false;
      } else {
        ++q;
      }
    }
    while (q < end_) {  // the internal subset
      const char c = *q;
      if (c == ']') {
        ++q;
        while (q < end_ && IsBlank(*q)) ++q;
        if (q == end_ || *q != '>') return false;
        next = q + 1;
        return true;
      }
      if (c == '"' || c == '\'') return false;
      if (c != '<') {
        ++q;
        continue;
      }
      if (Starts(q, "<!--")) {
        if (!Comment(q + 4, q)) return false;
      } else if (Starts(q, "<?")) {
        if (!Instruction(q + 2, q)) return false;
      } else if (Starts(q, "<!") && q + 2 < end_ && q[2] >= 'A' && q[2] <= 'Z') {
        for (q += 2;;) {  // a markup declaration
          if (q == end_) return false;
          const char d = *q;
          if (d == '>') break;
          if (d == '<') return false;
          if (d == '"' || d == '\'') {
            if (!Literal(q)) return false;
          } else {
            ++q;
          }
        }
        ++q;
      } else {
        return false;
      }
    }
    return false;
  }

  // After "</": to the '>' or the next '<'.
  const char* PastEndTag(const char* q) const {
    for (; q < end_; ++q) {
      if (*q == '>') return q + 1;
      if (*q == '<') return q;
    }
    return end_;
  }

  // A start tag from its '<': false when it has too many attributes; next
  // is past its '>', or at the '<' that ends it.
  bool StartTag(const char* lt, const char*& next) const {
    int attributes = 0;
    const char* q = lt + 1;
    while (q < end_) {
      const char c = *q++;
      if (c == '>') break;
      if (c == '<') {
        --q;
        break;
      }
      if (c == '=') {
        if (++attributes > kMaxXmlAttributes) return false;
      } else if (c == '"' || c == '\'') {
        const char* close = Find(q, c);
        const char* lt2 = close ? static_cast<const char*>(memchr(q, '<', size_t(close - q))) : Find(q, '<');
        if (lt2) {
          q = lt2;
          break;
        }
        q = close ? close + 1 : end_;
      }
    }
    next = q;
    return true;
  }

  // From a construct that is not well formed on: every '<' that may open a
  // start tag is counted, inside comments, sections and literals alike.
  int Suspicious(const char* from) const {
    const char* p = from;
    while (const char* lt = Find(p, '<')) {
      const char* q = lt + 1;
      if (q < end_ && *q != '/' && *q != '!' && *q != '?') {
        if (!StartTag(lt, p)) return LineOf(lt);
      } else {
        p = q;
      }
    }
    return 0;
  }

  const char* const begin_;
  const char* const end_;
  bool inContent_ = false;  // past the root's start tag: CDATA may come
  bool doctype_ = false;
};

// Counts the attributes of every start tag before libxml2 sees them, in the
// UTF-8 text it is given. Returns the line of the first element over the
// cap, or 0.
int ElementOverAttributeCap(const QByteArray& utf8) {
  return TAttributeScan(utf8.constData(), utf8.constData() + utf8.size()).Run();
}

void SilentError(void*, const char*, ...) {}

// The text the parser is given: UTF-8 whatever the document's encoding, so
// the attribute count above sees what the parser will read. The encoding
// is found as libxml2 finds it (a byte order mark or the first characters,
// else the declaration) and converted with its converters; windows-1251
// with ours. Returns false when the bytes are UTF-8 to be read as they are.
bool DecodeToUtf8(const QByteArray& bytes, QByteArray& out) {
  const auto* u = reinterpret_cast<const unsigned char*>(bytes.constData());
  const xmlCharEncoding detected = xmlDetectCharEncoding(u, int(std::min<qsizetype>(bytes.size(), 4)));
  qsizetype skip = 0;
  xmlCharEncodingHandlerPtr handler = nullptr;
  if (detected == XML_CHAR_ENCODING_NONE || detected == XML_CHAR_ENCODING_UTF8) {
    if (bytes.startsWith("\xEF\xBB\xBF")) skip = 3;
    const QByteArray rest = QByteArray::fromRawData(bytes.constData() + skip, bytes.size() - skip);
    const QByteArray name = DeclaredEncoding(rest);
    if (name.isEmpty() || name.compare("UTF-8", Qt::CaseInsensitive) == 0 ||
        name.compare("UTF8", Qt::CaseInsensitive) == 0)
      return false;
    if (IsCp1251Name(name)) {
      // The system converter refuses byte 0x98; ours reads it as U+FFFD.
      out = DecodeCp1251(rest).toUtf8();
      return true;
    }
    handler = xmlFindCharEncodingHandler(name.constData());
    if (!handler) throw EXMLReadError(QStringLiteral("Unsupported encoding ") + QString::fromLatin1(name));
  } else {
    // The byte order mark goes; the first characters without one stay.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) skip = 2;
    if ((bytes.startsWith(QByteArray("\x00\x00\xFE\xFF", 4)) || bytes.startsWith(QByteArray("\xFF\xFE\x00\x00", 4)) ||
         bytes.startsWith(QByteArray("\x00\x00\xFF\xFE", 4)) || bytes.startsWith(QByteArray("\xFE\xFF\x00\x00", 4))) &&
        detected != XML_CHAR_ENCODING_UTF16LE && detected != XML_CHAR_ENCODING_UTF16BE)
      skip = 4;
    handler = xmlGetCharEncodingHandler(detected);
    if (!handler) throw EXMLReadError(QStringLiteral("Unsupported encoding"));
  }
  // The converter reports a bad byte to libxml2's generic channel (stderr):
  // the reader raises its own error instead.
  const xmlGenericErrorFunc oldFunc = xmlGenericError;
  void* const oldContext = xmlGenericErrorContext;
  xmlSetGenericErrorFunc(nullptr, &SilentError);
  const unsigned inSize = unsigned(bytes.size() - skip);
  xmlBufferPtr in = xmlBufferCreateSize(inSize + 1);
  xmlBufferPtr converted = xmlBufferCreateSize(inSize * 2 + 64);
  bool failed = !in || !converted || xmlBufferAdd(in, u + skip, int(inSize)) != 0;
  while (!failed && xmlBufferLength(in) > 0) {
    const int before = xmlBufferLength(in);
    const int rc = xmlCharEncInFunc(handler, converted, in);
    // A character cut at the end of the input is dropped, as the parser's
    // end of input would drop it.
    if (xmlBufferLength(in) == before) failed = rc == -2;
    if (xmlBufferLength(in) == before) break;
  }
  xmlSetGenericErrorFunc(oldContext, oldFunc);
  if (!failed) {
    const char* text = reinterpret_cast<const char*>(xmlBufferContent(converted));
    int n = xmlBufferLength(converted);
    if (n >= 3 && std::memcmp(text, "\xEF\xBB\xBF", 3) == 0) {
      text += 3;
      n -= 3;
    }
    out = QByteArray(text, n);
  }
  if (in) xmlBufferFree(in);
  if (converted) xmlBufferFree(converted);
  xmlCharEncCloseFunc(handler);
  if (failed) throw EXMLReadError(QStringLiteral("input conversion failed due to input error"));
  return true;
}

bool DeclaresEntities(const xmlDoc* doc) {
  for (const xmlDtd* dtd : {doc->intSubset, doc->extSubset})
    if (dtd && (dtd->entities || dtd->pentities)) return true;
  return false;
}

QString ReaderMessage(const xmlError* e) {
  if (!e || !e->message) return QStringLiteral("Document is empty");
  QString msg = Trim32(QString::fromUtf8(e->message));
  if (e->line > 0) msg += QStringLiteral(" (строка %1)").arg(e->line);
  return msg;
}

// The text content of an element with every descendant text; entity
// references count by the text they stood for, as the parser checked it.
QString ContentOf(xmlNode* element) {
  // The usual case, one text child, without libxml2's copy.
  xmlNode* only = element->children;
  if (only && !only->next && only->type == XML_TEXT_NODE) return FromXml(only->content);
  xmlChar* c = xmlNodeGetContent(element);
  QString s = FromXml(c);
  xmlFree(c);
  return s;
}

// Does the element's qualified name match a registered name? Compared
// without building the qualified name: this runs for every child element
// and every registry entry of its parent's class.
bool NameMatches(const char* local, const char* prefix, const QByteArray& whole, const QByteArray& stripped,
                 bool exact) {
  const qsizetype nl = static_cast<qsizetype>(strlen(local));
  if (exact) {
    if (!prefix) return SameAsciiCase(local, nl, whole.constData(), whole.size());
    const qsizetype np = static_cast<qsizetype>(strlen(prefix));
    return whole.size() == np + 1 + nl && whole[np] == ':' &&
           SameAsciiCase(prefix, np, whole.constData(), np) &&
           SameAsciiCase(local, nl, whole.constData() + np + 1, nl);
  }
  // With a prefix the text after the first colon is the local name;
  // without one the local name may still hold a colon of its own.
  const char* rest = local;
  if (!prefix) {
    const char* colon = strchr(local, ':');
    if (colon) rest = colon + 1;
  }
  return SameAsciiCase(rest, static_cast<qsizetype>(strlen(rest)), stripped.constData(), stripped.size());
}

bool NameMatches(const xmlNode* el, const QByteArray& whole, const QByteArray& stripped, bool exact) {
  return NameMatches(reinterpret_cast<const char*>(el->name),
                     el->ns && el->ns->prefix ? reinterpret_cast<const char*>(el->ns->prefix) : nullptr, whole,
                     stripped, exact);
}

QString AttributeValue(xmlAttr* attr) {
  xmlChar* c = xmlNodeListGetString(attr->doc, attr->children, 1);
  QString s = FromXml(c);
  xmlFree(c);
  return s;
}

}  // namespace

// ------------------------------------------------------------------ streaming build

// Builds the node tree while the parser reads, without libxml2's document in
// between: the same nodes, names, texts, values and checks as TNode::Build
// gives from the document. Each open element is a frame: the nodes it became
// (usually one, none when its parent's class does not take it) and the
// simple elements it is (their value is every text inside it).
class TNodeSaxBuilder {
 public:
  TNodeSaxBuilder(const TNodeClass& cls, bool exactNames) : rootClass_(cls), exact_(exactNames) {}
  bool HasRoot() const { return root_ != nullptr; }
  std::unique_ptr<TNode> TakeRoot() { return std::move(root_); }
  // StreamNodeTree's hand-over of the nodes at depth; what fate raised.
  void SetFate(int depth, const std::function<TNodeFate(TNode&)>* fate) {
    fateDepth_ = depth;
    fate_ = fate;
  }
  std::exception_ptr Failure() const { return failure_; }

  void Start(const xmlChar* localname, const xmlChar* prefix, int nbNamespaces, const xmlChar** namespaces,
             int nbAttributes, const xmlChar** attributes);
  void End();
  void Characters(const char* text, int len);
  void Cdata(const char* text, int len);
  void Other();  // a comment or processing instruction: it ends a text run

  // The required-children check of a node built either way.
  static void CheckRequired(TNode& node, const TClassEntry* entry);
  // Marks the node invalid for a missing part: every one is named, one line
  // each, not only the last found.
  static void Missing(TNode& node, const QString& message);

 private:
  struct TBuilt {
    TNode* node;
    const TClassEntry* entry;
  };
  struct TValue {
    TNode* parent;
    const QString* name;
  };
  struct TFrame {
    std::vector<TBuilt> nodes;
    std::vector<TValue> values;
    QByteArray run;      // the text going on among the element's children
    QByteArray content;  // every text inside the element, for values
  };

  static const TClassEntry* EntryOf(const TNodeClass& cls);
  void HandOver(const TFrame& f);
  // EntryOf of a registered child's class, looked up once a parse.
  const TClassEntry* ChildEntry(int nodeInfo);
  const QString& NameOf(const xmlChar* localname, const xmlChar* prefix);
  void Init(TNode& node, const TClassEntry* entry, TNode* parent, const QString& name, int nbNamespaces,
            const xmlChar** namespaces, int nbAttributes, const xmlChar** attributes);
  static void EndRun(TFrame& f);

  TNodeClass rootClass_;
  bool exact_;
  std::unique_ptr<TNode> root_;
  // The open elements are frames_[0, depth_): the frames past them are kept
  // with their buffers for the next elements, so an element costs no
  // allocation of its own.
  std::vector<TFrame> frames_;
  size_t depth_ = 0;
  std::vector<const TClassEntry*> childEntries_;  // by node info; kUnknown until asked
  std::vector<size_t> collecting_;  // frames with values, outermost first
  // One name text for all elements of a name; the parser's names are
  // dictionary pointers, so the pair of pointers is the key.
  QHash<QPair<const void*, const void*>, QString> names_;
  int fateDepth_ = -1;
  const std::function<TNodeFate(TNode&)>* fate_ = nullptr;
  std::exception_ptr failure_;
};

const TClassEntry* TNodeSaxBuilder::EntryOf(const TNodeClass& cls) {
  const Registry& r = Reg();
  const auto it = r.classes.constFind(cls.IsNone() ? QStringLiteral("TNode") : cls.Name());
  return it == r.classes.cend() ? nullptr : &*it;
}

const TClassEntry* TNodeSaxBuilder::ChildEntry(int nodeInfo) {
  static const TClassEntry kUnknown;
  if (childEntries_.size() <= size_t(nodeInfo)) childEntries_.resize(Reg().nodeInfos.size(), &kUnknown);
  const TClassEntry*& e = childEntries_[size_t(nodeInfo)];
  if (e == &kUnknown) e = EntryOf(Reg().nodeInfos[size_t(nodeInfo)].info.NodeClass);
  return e;
}

const QString& TNodeSaxBuilder::NameOf(const xmlChar* localname, const xmlChar* prefix) {
  const auto key = qMakePair(static_cast<const void*>(localname), static_cast<const void*>(prefix));
  auto it = names_.find(key);
  if (it == names_.end()) {
    QByteArray q;
    if (prefix) {
      q = reinterpret_cast<const char*>(prefix);
      q += ':';
    }
    q += reinterpret_cast<const char*>(localname);
    it = names_.insert(key, QString::fromUtf8(q));
  }
  return *it;
}

void TNodeSaxBuilder::Init(TNode& node, const TClassEntry* entry, TNode* parent, const QString& name,
                           int nbNamespaces, const xmlChar** namespaces, int nbAttributes,
                           const xmlChar** attributes) {
  node.valid_ = true;
  node.treeValid_ = true;
  node.parent_ = parent;
  node.Name = name;
  if (!entry) return;
  const Registry& r = Reg();
  // Attributes, in registration order under their registered names.
  for (int ai : entry->attrs) {
    const TAttrEntry& a = r.attrInfos[ai];
    bool found = false;
    for (int i = 0; i < nbAttributes && !found; ++i) {
      const xmlChar* const* at = attributes + 5 * i;  // local name, prefix, URI, value, value end
      if (!IsQualifiedName(at[0], at[1], a.utf8)) continue;
      const char* begin = reinterpret_cast<const char*>(at[3]);
      QString value = QString::fromUtf8(begin, at[4] - at[3]);
      // The parser leaves an ampersand as a character reference for a
      // tree builder to read again; it is the only reference left.
      if (std::memchr(begin, '&', size_t(at[4] - at[3]))) value.replace(QStringLiteral("&#38;"), QStringLiteral("&"));
      node.AttrNames.Add(a.info.Name);
      node.AttrValues.Add(Trim32(value));
      found = true;
    }
    // Namespace declarations are attributes of the document too.
    for (int i = 0; i < nbNamespaces && !found; ++i) {
      const xmlChar* prefix = namespaces[2 * i];
      const QByteArray decl =
          prefix ? "xmlns:" + QByteArray(reinterpret_cast<const char*>(prefix)) : QByteArray("xmlns");
      if (decl != a.utf8) continue;
      node.AttrNames.Add(a.info.Name);
      node.AttrValues.Add(Trim32(FromXml(namespaces[2 * i + 1])));
      found = true;
    }
    if (!found && a.info.Required) Missing(node, QStringLiteral("Не найден обязательный атрибут ") + a.info.Name);
  }
}

void TNodeSaxBuilder::Start(const xmlChar* localname, const xmlChar* prefix, int nbNamespaces,
                            const xmlChar** namespaces, int nbAttributes, const xmlChar** attributes) {
  if (depth_ == frames_.size()) frames_.emplace_back();
  TFrame& f = frames_[depth_];
  f.nodes.clear();
  f.values.clear();
  f.run.resize(0);
  f.content.resize(0);
  if (depth_ == 0) {
    root_ = std::make_unique<TNode>(rootClass_);
    const TClassEntry* entry = EntryOf(rootClass_);
    Init(*root_, entry, nullptr, NameOf(localname, prefix), nbNamespaces, namespaces, nbAttributes, attributes);
    f.nodes.push_back({root_.get(), entry});
  } else {
    TFrame& parent = frames_[depth_ - 1];
    EndRun(parent);
    const Registry& r = Reg();
    const char* local = reinterpret_cast<const char*>(localname);
    const char* pre = reinterpret_cast<const char*>(prefix);
    for (const TBuilt& b : parent.nodes) {
      if (!b.entry) continue;
      for (int ni : b.entry->nodes) {
        const TNodeEntry& e = r.nodeInfos[ni];
        if (!NameMatches(local, pre, e.whole, e.stripped, exact_)) continue;
        if (e.info.NodeClass.IsNone()) {
          f.values.push_back({b.node, &e.info.Name});
          continue;
        }
        auto sub = std::make_unique<TNode>(e.info.NodeClass);
        TNode* raw = sub.get();
        b.node->Children.push_back(std::move(sub));
        const TClassEntry* entry = ChildEntry(ni);
        // Under the registered name, as the simple elements: written back,
        // the node carries our prefixes whatever the sender's were.
        Init(*raw, entry, b.node, e.info.Name, nbNamespaces, namespaces, nbAttributes, attributes);
        f.nodes.push_back({raw, entry});
      }
    }
  }
  if (!f.values.empty()) collecting_.push_back(depth_);
  ++depth_;
}

void TNodeSaxBuilder::End() {
  if (depth_ == 0) return;
  TFrame& f = frames_[depth_ - 1];
  EndRun(f);
  for (const TBuilt& b : f.nodes) CheckRequired(*b.node, b.entry);
  if (fate_ && depth_ - 1 == size_t(fateDepth_)) HandOver(f);
  if (!f.values.empty()) {
    const QString value = Trim32(QString::fromUtf8(f.content));
    for (const TValue& v : f.values) {
      v.parent->ElemNames.Add(*v.name);
      v.parent->ElemValues.Add(value);
    }
    collecting_.pop_back();
  }
  --depth_;
}

void TNodeSaxBuilder::HandOver(const TFrame& f) {
  if (failure_) return;
  std::vector<bool> drop;
  try {
    for (const TBuilt& b : f.nodes) drop.push_back((*fate_)(*b.node) == TNodeFate::Drop);
  } catch (...) {
    failure_ = std::current_exception();
    return;
  }
  // Each node is the last child of its parent: nothing has started after it.
  for (size_t i = f.nodes.size(); i-- > 0;) {
    TNode* parent = f.nodes[i].node->Parent();
    if (drop[i] && parent && !parent->Children.empty() && parent->Children.back().get() == f.nodes[i].node)
      parent->Children.pop_back();
  }
}

void TNodeSaxBuilder::Characters(const char* text, int len) {
  for (size_t i : collecting_) frames_[i].content.append(text, len);
  if (depth_ > 0 && !frames_[depth_ - 1].nodes.empty()) frames_[depth_ - 1].run.append(text, len);
}

void TNodeSaxBuilder::Cdata(const char* text, int len) {
  // A CDATA section counts in a simple element's value, not in a node's text.
  for (size_t i : collecting_) frames_[i].content.append(text, len);
  Other();
}

void TNodeSaxBuilder::Other() {
  if (depth_ > 0) EndRun(frames_[depth_ - 1]);
}

void TNodeSaxBuilder::EndRun(TFrame& f) {
  if (f.run.isEmpty()) return;
  // Whitespace between elements is not a text of the element.
  const bool blank =
      std::all_of(f.run.cbegin(), f.run.cend(), [](char c) { return static_cast<unsigned char>(c) <= 32; });
  if (!blank) {
    const QString text = Trim32(QString::fromUtf8(f.run));
    for (const TBuilt& b : f.nodes) b.node->Text = text;
  }
  f.run.resize(0);
}

void TNodeSaxBuilder::Missing(TNode& node, const QString& message) {
  node.SetValid(false);
  node.error_ = node.error_.isEmpty() ? message : node.error_ + QStringLiteral("\r\n") + message;
}

void TNodeSaxBuilder::CheckRequired(TNode& node, const TClassEntry* entry) {
  // Required children, matched without prefix whatever exactNames is.
  if (!entry) return;
  const auto present = [&node](const QString& name) {
    for (const auto& c : node.Children)
      if (SameNodeName(c->Name, name)) return true;
    for (int i = 0; i < node.ElemNames.Count(); ++i)
      if (SameNodeName(node.ElemNames.At(i), name)) return true;
    return false;
  };
  const Registry& r = Reg();
  for (int ni : entry->nodes) {
    const TNodeInfo& info = r.nodeInfos[ni].info;
    if (info.Required && !present(info.Name)) Missing(node, QStringLiteral("Не найден обязательный узел ") + info.Name);
  }
  for (const QStringList& choice : entry->choices)
    if (std::none_of(choice.cbegin(), choice.cend(), present))
      Missing(node, QStringLiteral("Не найден обязательный узел ") + choice.join(QStringLiteral(" или ")));
}

namespace {

TNodeSaxBuilder& BuilderOf(void* userData) {
  return *static_cast<TEntityStop*>(static_cast<xmlParserCtxtPtr>(userData)->_private)->builder;
}

void StartNode(TNodeSaxBuilder& b, const xmlChar* localname, const xmlChar* prefix, int nbNamespaces,
               const xmlChar** namespaces, int nbAttributes, const xmlChar** attributes) {
  b.Start(localname, prefix, nbNamespaces, namespaces, nbAttributes, attributes);
}

void EndNode(void* userData, const xmlChar*, const xmlChar*, const xmlChar*) {
  TNodeSaxBuilder& b = BuilderOf(userData);
  b.End();
  if (b.Failure()) xmlStopParser(static_cast<xmlParserCtxtPtr>(userData));
}

void NodeCharacters(void* userData, const xmlChar* text, int len) {
  BuilderOf(userData).Characters(reinterpret_cast<const char*>(text), len);
}

void NodeCdata(void* userData, const xmlChar* text, int len) {
  BuilderOf(userData).Cdata(reinterpret_cast<const char*>(text), len);
}

void NodeComment(void* userData, const xmlChar*) { BuilderOf(userData).Other(); }

void NodeInstruction(void* userData, const xmlChar*, const xmlChar*) { BuilderOf(userData).Other(); }

QString AttributesMessage(int line) {
  return WithLine(QStringLiteral("Недопустимый XML: у элемента больше %1 атрибутов").arg(kMaxXmlAttributes), line);
}

QString SubsetMessage(int line) {
  return WithLine(QStringLiteral("Недопустимый XML: DOCTYPE с внутренним подмножеством"), line);
}

// The attribute count before the parse skips a DOCTYPE whole, and an
// internal subset may hide what follows it (a quote in one of its comments
// or instructions). So once the parser has read a DOCTYPE with one, the rest
// of the input is counted again from where the parser stands.
void NoteInternalSubset(void* userData, const xmlChar* name, const xmlChar* externalId, const xmlChar* systemId) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  auto* stop = static_cast<TEntityStop*>(ctxt->_private);
  // Called with the subset's '[', if there is one, next in the input.
  if (ctxt->input && ctxt->input->cur < ctxt->input->end && *ctxt->input->cur == '[') stop->subset = true;
  if (stop->internalSubset) stop->internalSubset(userData, name, externalId, systemId);
}

// Called once the DOCTYPE has been read, before any element.
void CountAfterSubset(void* userData, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(userData);
  auto* stop = static_cast<TEntityStop*>(ctxt->_private);
  if (!stop->subset || stop->declared || stop->tooManyAttributes) return;
  // The offset in the input as given, whatever the parser converted it to.
  const long offset = xmlByteConsumed(ctxt);
  int line = 0;
  if (offset < 0 || offset > stop->input.size()) {
    stop->subsetRefused = true;  // nowhere to count from
  } else {
    line = ElementOverAttributeCap(QByteArray::fromRawData(stop->input.constData() + offset,
                                                           stop->input.size() - qsizetype(offset)));
    if (line == 0) return;
    stop->tooManyAttributes = true;
  }
  stop->line = line > 0 ? InputLine(ctxt) + line - 1 : InputLine(ctxt);
  xmlStopParser(ctxt);
}

// The parse fed a megabyte at a time: libxml2 then holds only what it has
// not read yet, where xmlCtxtReadMemory copies the whole input first (a
// second copy of an exchange file of a hundred megabytes). The context comes
// from xmlCreatePushParserCtxt.
xmlDocPtr ReadInChunks(xmlParserCtxtPtr ctxt, const QByteArray& data, const char* encoding, int options) {
  xmlCtxtUseOptions(ctxt, options);
  if (encoding) xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);  // the only one given here
  constexpr qsizetype kChunk = qsizetype(1) << 20;
  for (qsizetype at = 0; at < data.size(); at += kChunk)
    if (xmlParseChunk(ctxt, data.constData() + at, int(std::min(kChunk, data.size() - at)), 0) != 0) break;
  xmlParseChunk(ctxt, nullptr, 0, 1);
  xmlDocPtr doc = ctxt->myDoc;
  ctxt->myDoc = nullptr;
  if (!ctxt->wellFormed) {
    xmlFreeDoc(doc);
    doc = nullptr;
  }
  return doc;
}

// The parse of both readers: the input prepared, the guards on, the errors
// raised alike. Without a builder libxml2 builds its document; with one the
// parse feeds the builder and the document holds no more than its DTD.
// inChunks: fed to the parser in pieces (ReadInChunks).
TXmlDoc ParseXml(const QByteArray& bytes, bool utf8, TNodeSaxBuilder* builder, bool inChunks = false) {
  if (bytes.isEmpty()) throw EXMLReadError(QStringLiteral("Document is empty"));
  if (bytes.size() > INT_MAX) throw EXMLReadError(QStringLiteral("Document is too large"));
  // External entities and DTDs are never fetched (no NOENT, no DTDLOAD),
  // the network is off, and a document that declares entities is refused.
  // libxml2's own limits (a 10 MB value, a name of 50,000 bytes) would
  // refuse well-formed files the readers take (up to 32 MiB): the program's
  // own limits are in charge instead (the size each reader takes, the
  // depth, the attribute count, no entities).
  int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
  QByteArray data = bytes;
  const char* encoding = nullptr;
  if (utf8 || DecodeToUtf8(bytes, data)) {
    encoding = "UTF-8";
    options |= XML_PARSE_IGNORE_ENC;
  }
  if (data.isEmpty()) throw EXMLReadError(QStringLiteral("Document is empty"));
  if (data.size() > INT_MAX) throw EXMLReadError(QStringLiteral("Document is too large"));
  if (const int line = ElementOverAttributeCap(data)) throw EXMLReadError(AttributesMessage(line));
  xmlParserCtxtPtr ctxt =
      inChunks ? xmlCreatePushParserCtxt(nullptr, nullptr, nullptr, 0, nullptr) : xmlNewParserCtxt();
  if (!ctxt) throw EXMLReadError(QStringLiteral("Out of memory"));
  TEntityStop stop;
  stop.input = data;
  ctxt->_private = &stop;
  xmlSAXHandler* sax = ctxt->sax;  // the context's own copy of the handlers
  sax->entityDecl = &RefuseEntityDecl;
  stop.internalSubset = sax->internalSubset;
  sax->internalSubset = &NoteInternalSubset;
  sax->externalSubset = &CountAfterSubset;
  if (builder) {
    stop.builder = builder;
    sax->endElementNs = &EndNode;
    sax->characters = &NodeCharacters;
    sax->ignorableWhitespace = &NodeCharacters;
    sax->cdataBlock = &NodeCdata;
    sax->comment = &NodeComment;
    sax->processingInstruction = &NodeInstruction;
    sax->reference = nullptr;  // only declared entities make references, and those are refused
  } else {
    stop.startElement = sax->startElementNs;
  }
  sax->startElementNs = &StartElementCapped;
  xmlDocPtr doc = inChunks ? ReadInChunks(ctxt, data, encoding, options)
                            : xmlCtxtReadMemory(ctxt, data.constData(), static_cast<int>(data.size()), nullptr,
                                                encoding, options);
  if (stop.declared || stop.tooDeep || stop.subsetRefused || stop.tooManyAttributes) {
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    throw EXMLReadError(stop.declared            ? EntityMessage(stop.line)
                        : stop.tooDeep           ? DepthMessage(stop.line)
                        : stop.tooManyAttributes ? AttributesMessage(stop.line)
                                                 : SubsetMessage(stop.line));
  }
  if (!doc) {
    const QString msg = ReaderMessage(xmlCtxtGetLastError(ctxt));
    xmlFreeParserCtxt(ctxt);
    throw EXMLReadError(msg);
  }
  xmlFreeParserCtxt(ctxt);
  TXmlDoc result(doc);
  if (DeclaresEntities(doc)) throw EXMLReadError(EntityMessage(0));
  if (builder ? !builder->HasRoot() : !xmlDocGetRootElement(doc))
    throw EXMLReadError(QStringLiteral("Root element is missing"));
  return result;
}

}  // namespace

// ------------------------------------------------------------------ registration

void RegisterNodeAttributesByName(const QString& className, const QStringList& names) {
  for (const QString& n : names) RegisterNodeAttributeByName(className, n, true);
}

void RegisterNodeAttributes(const TNodeClass& cls, const QStringList& names) {
  RegisterNodeAttributesByName(cls.Name(), names);
}

void RegisterNodeAttributeByName(const QString& className, const QString& name, bool required) {
  Registry& r = Reg();
  r.attrInfos.push_back({{name, required}, name.toUtf8()});
  r.classes[className].attrs.push_back(static_cast<int>(r.attrInfos.size() - 1));
}

void RegisterNodeAttribute(const TNodeClass& cls, const QString& name, bool required) {
  RegisterNodeAttributeByName(cls.Name(), name, required);
}

void RegisterNodeChildByName(const QString& className, const QString& name,
                             const TNodeClass& childClass, bool required) {
  Registry& r = Reg();
  const QByteArray utf8 = name.toUtf8();
  r.nodeInfos.push_back({{name, required, childClass}, utf8, StripPrefix(utf8)});
  r.classes[className].nodes.push_back(static_cast<int>(r.nodeInfos.size() - 1));
}

void RegisterNodeChild(const TNodeClass& cls, const QString& name, const TNodeClass& childClass,
                       bool required) {
  RegisterNodeChildByName(cls.Name(), name, childClass, required);
}

bool RegisterNodeSchema(const char* module, std::initializer_list<nodeschema::TClassDecl> classes) {
  Registry& r = Reg();
  if (r.modules.contains(QByteArray(module))) return false;
  r.modules.insert(QByteArray(module));
  for (const auto& decl : classes) {
    const QString cls = QString::fromUtf8(decl.className);
    r.classes[cls];  // a class with no fields is still known
    for (const auto& f : decl.fields) {
      const QString name = QString::fromUtf8(f.name);
      switch (f.kind) {
        case nodeschema::TField::Attribute:
          RegisterNodeAttributeByName(cls, name, f.required);
          break;
        case nodeschema::TField::Element:
          RegisterNodeChildByName(cls, name, TNodeClass(), f.required);
          break;
        case nodeschema::TField::Node:
          RegisterNodeChildByName(cls, name, TNodeClass(f.childClass), f.required);
          break;
        case nodeschema::TField::Choice:
          r.classes[cls].choices.push_back(name.split(QLatin1Char('|')));
          break;
      }
    }
  }
  return true;
}

std::vector<TAttrInfo> NodeAttrInfos(const QString& className) {
  std::vector<TAttrInfo> out;
  const Registry& r = Reg();
  auto it = r.classes.constFind(className);
  if (it != r.classes.cend())
    for (int i : it->attrs) out.push_back(r.attrInfos[i].info);
  return out;
}

std::vector<TNodeInfo> NodeChildInfos(const QString& className) {
  std::vector<TNodeInfo> out;
  const Registry& r = Reg();
  auto it = r.classes.constFind(className);
  if (it != r.classes.cend())
    for (int i : it->nodes) out.push_back(r.nodeInfos[i].info);
  return out;
}

// ------------------------------------------------------------------ reader

void TXmlDocFree::operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }

TXmlDoc ReadXmlDocument(const QByteArray& bytes, bool utf8) { return ParseXml(bytes, utf8, nullptr); }

QString GetDeclFormNumber(xmlDoc* document) {
  if (!document) return QString();
  xmlNode* root = xmlDocGetRootElement(document);
  if (!root) return QString();
  for (xmlNode* n = root->children; n; n = n->next) {
    if (n->type != XML_ELEMENT_NODE || QualifiedName(n->name, n->ns) != "ФормаОтч") continue;
    for (xmlAttr* a = n->properties; a; a = a->next)
      if (QualifiedName(a->name, a->ns) == "НомФорм") return AttributeValue(a);
    return QString();
  }
  return QString();
}

QString GetDeclFormVersion(xmlDoc* document) {
  if (!document) return QString();
  xmlNode* root = xmlDocGetRootElement(document);
  if (!root) return QString();
  for (xmlAttr* a = root->properties; a; a = a->next)
    if (QualifiedName(a->name, a->ns) == "ВерсФорм") return AttributeValue(a);
  return QString();
}

// ------------------------------------------------------------------ TNode

TNode::TNode(const TNodeClass& cls) : class_(cls) {}

TNode::~TNode() = default;

QString TNode::ClassName() const {
  return class_.IsNone() ? QStringLiteral("TNode") : class_.Name();
}

void TNode::SetValid(bool flag) {
  if (flag == valid_) return;
  valid_ = flag;
  if (!flag && treeValid_) SetTreeValid(false);
}

void TNode::SetTreeValid(bool flag) {
  // Iterative walk up: a failed check clears the flag on every ancestor up to
  // the first one already cleared.
  for (TNode* n = this; n; n = n->parent_) {
    if (n->treeValid_ == flag) return;
    n->treeValid_ = flag;
    if (flag) return;
  }
}

QString TNode::GetErrors() const {
  if (treeValid_) return QString();
  QString out;
  if (!valid_) out += error_ + QStringLiteral("\r\n");
  for (const auto& c : Children)
    if (!c->treeValid_) out += c->GetErrors();
  return out;
}

std::unique_ptr<TNode> TNode::CreateFromElement(const TNodeClass& cls, xmlNode* element,
                                                bool exactNames, TNode* parent) {
  auto node = std::make_unique<TNode>(cls);
  node->Build(element, exactNames, parent);
  return node;
}

void TNode::Build(xmlNode* element, bool exactNames, TNode* parent) {
  valid_ = true;
  treeValid_ = true;
  parent_ = parent;
  Name = QString::fromUtf8(QualifiedName(element->name, element->ns));

  const Registry& r = Reg();
  const auto cit = r.classes.constFind(ClassName());
  const TClassEntry* entry = cit == r.classes.cend() ? nullptr : &*cit;

  // Attributes, in registration order under their registered names.
  if (entry) {
    for (int ai : entry->attrs) {
      const TAttrEntry& a = r.attrInfos[ai];
      bool found = false;
      for (xmlAttr* at = element->properties; at; at = at->next) {
        if (QualifiedName(at->name, at->ns) != a.utf8) continue;
        AttrNames.Add(a.info.Name);
        AttrValues.Add(Trim32(AttributeValue(at)));
        found = true;
        break;
      }
      // Namespace declarations are attributes of the document too.
      for (xmlNs* ns = element->nsDef; !found && ns; ns = ns->next) {
        const QByteArray decl = ns->prefix ? "xmlns:" + QByteArray(reinterpret_cast<const char*>(ns->prefix))
                                           : QByteArray("xmlns");
        if (decl != a.utf8) continue;
        AttrNames.Add(a.info.Name);
        AttrValues.Add(Trim32(FromXml(ns->href)));
        found = true;
      }
      if (!found && a.info.Required)
        TNodeSaxBuilder::Missing(*this, QStringLiteral("Не найден обязательный атрибут ") + a.info.Name);
    }
  }

  // Children in document order.
  for (xmlNode* child = element->children; child; child = child->next) {
    if (child->type == XML_TEXT_NODE || child->type == XML_ENTITY_REF_NODE) {
      // A text interrupted by entity references is one text once they are
      // expanded (the parser keeps them as nodes of their own).
      QString run;
      for (;;) {
        if (child->type == XML_TEXT_NODE) {
          run += FromXml(child->content);
        } else {
          xmlChar* c = xmlNodeGetContent(child);
          run += FromXml(c);
          xmlFree(c);
        }
        if (!child->next ||
            (child->next->type != XML_TEXT_NODE && child->next->type != XML_ENTITY_REF_NODE))
          break;
        child = child->next;
      }
      const QString text = Trim32(run);
      // Whitespace between elements is not a text of the element.
      if (!text.isEmpty()) Text = text;
      continue;
    }
    if (!entry || child->type != XML_ELEMENT_NODE) continue;
    for (int ni : entry->nodes) {
      const TNodeEntry& e = r.nodeInfos[ni];
      const bool match = NameMatches(child, e.whole, e.stripped, exactNames);
      if (!match) continue;
      if (!e.info.NodeClass.IsNone()) {
        auto sub = std::make_unique<TNode>(e.info.NodeClass);
        TNode* raw = sub.get();
        Children.push_back(std::move(sub));
        raw->Build(child, exactNames, this);
        // Under the registered name, as the simple elements: written back,
        // the node carries our prefixes whatever the sender's were.
        raw->Name = e.info.Name;
      } else {
        ElemNames.Add(e.info.Name);
        ElemValues.Add(Trim32(ContentOf(child)));
      }
    }
  }

  TNodeSaxBuilder::CheckRequired(*this, entry);
}

std::unique_ptr<TNode> TNode::BuildChecked(const TNodeClass& cls, const QByteArray& bytes,
                                           bool exactNames) {
  const QString prefix = QStringLiteral("Ошибка при создании объекта ") +
                         (cls.IsNone() ? QStringLiteral("TNode") : cls.Name()) + QStringLiteral(": ");
  TNodeSaxBuilder builder(cls, exactNames);
  try {
    (void)ParseXml(bytes, false, &builder);
  } catch (const EXMLReadError& e) {
    throw ENodeException(prefix + e.Message());
  }
  auto node = builder.TakeRoot();
  if (!node->TreeValid()) throw ENodeException(prefix + node->GetErrors());
  return node;
}

std::unique_ptr<TNode> TNode::CreateFromStream(const TNodeClass& cls, QIODevice& stream,
                                               bool exactNames) {
  if (!stream.isSequential()) stream.seek(0);
  return BuildChecked(cls, stream.readAll(), exactNames);
}

std::unique_ptr<TNode> TNode::CreateFromBlob(const TNodeClass& cls, const QByteArray& blob,
                                             bool zipped, bool exactNames) {
  if (!zipped) return BuildChecked(cls, blob, exactNames);
  QByteArray xml;
  if (!UnzipAllEntries(blob, xml)) throw ENodeException(QStringLiteral("Ошибка при разархивировании xml!"));
  return BuildChecked(cls, xml, exactNames);
}

std::unique_ptr<TNode> BuildNodeTree(const TNodeClass& cls, const QByteArray& bytes, bool exactNames) {
  TNodeSaxBuilder builder(cls, exactNames);
  (void)ParseXml(bytes, false, &builder);
  return builder.TakeRoot();
}

std::unique_ptr<TNode> StreamNodeTree(const TNodeClass& cls, const QByteArray& bytes, bool exactNames, int depth,
                                      const std::function<TNodeFate(TNode&)>& fate) {
  TNodeSaxBuilder builder(cls, exactNames);
  builder.SetFate(depth, &fate);
  try {
    (void)ParseXml(bytes, false, &builder, true);
  } catch (const EXMLReadError&) {
    if (!builder.Failure()) throw;  // else the parse stopped for fate's exception
  }
  if (builder.Failure()) std::rethrow_exception(builder.Failure());
  return builder.TakeRoot();
}

std::unique_ptr<TNode> TNode::CreateFromString(const TNodeClass& cls, const QString& wrapTag,
                                               const QString& xml, bool exactNames) {
  const QString text = wrapTag.isEmpty()
                           ? xml
                           : QLatin1Char('<') + wrapTag + QLatin1Char('>') + xml + QStringLiteral("</") +
                                 wrapTag + QLatin1Char('>');
  TNodeSaxBuilder builder(cls, exactNames);
  (void)ParseXml(text.toUtf8(), true, &builder);
  return builder.TakeRoot();
}
