#pragma once
// XML documents as trees of nodes checked against a registry of node classes.
//
// A node class is only a name: the registry files under it the attributes and
// child elements that a node of that class takes and which of them are
// required. Schema modules declare their classes in a table and register it
// from an init function called at start-up:
//
//   using namespace nodeschema;
//   void RegisterUtmNodes() {
//     RegisterNodeSchema("utm", {
//       {"TN_TICKET", {Attr("xmlns:ns", false), Child("ns:Document", "TN_TICKET.Document"),
//                      Elem("ns:TicketDate"), ElemOpt("ns:Comments")}},
//       {"TN_TICKET.Document", {...}},
//     });
//   }
//
// and build trees with TNode::CreateFromStream("TN_TICKET", stream, false).
#include <QString>
#include <QStringList>
#include <initializer_list>
#include <memory>
#include <vector>

#include "core/containers.h"
#include "core/errors.h"

class QIODevice;
typedef struct _xmlNode xmlNode;
typedef struct _xmlDoc xmlDoc;

// A document that cannot be built into a valid tree.
class ENodeException : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("ENodeException"); }
};

// The XML reader's own failure: the bytes are not a well-formed document.
class EXMLReadError : public Exception {
 public:
  using Exception::Exception;
  QString ClassName() const override { return QStringLiteral("EXMLReadError"); }
};

// A node class reference: the class name ("TN_TTN", "TN_F12.Dv"). The
// default-constructed value is "none" (a simple element when registering a
// child).
class TNodeClass {
 public:
  TNodeClass() = default;
  TNodeClass(const char* name) : name_(QString::fromUtf8(name)) {}  // NOLINT: names read as classes
  explicit TNodeClass(const QString& name) : name_(name) {}
  bool IsNone() const { return name_.isEmpty(); }
  const QString& Name() const { return name_; }
  bool operator==(const TNodeClass&) const = default;

 private:
  QString name_;
};

struct TAttrInfo {
  QString Name;
  bool Required;
};

struct TNodeInfo {
  QString Name;
  bool Required;
  TNodeClass NodeClass;  // none: a simple element
};

// ---- Registration

void RegisterNodeAttributes(const TNodeClass& cls, const QStringList& names);
void RegisterNodeAttributesByName(const QString& className, const QStringList& names);
void RegisterNodeAttribute(const TNodeClass& cls, const QString& name, bool required);
void RegisterNodeAttributeByName(const QString& className, const QString& name, bool required);
void RegisterNodeChild(const TNodeClass& cls, const QString& name, const TNodeClass& childClass,
                       bool required);
void RegisterNodeChildByName(const QString& className, const QString& name,
                             const TNodeClass& childClass, bool required);

// The declarative form used by the schema modules.
namespace nodeschema {
struct TField {
  enum Kind { Attribute, Element, Node, Choice };
  Kind kind;
  const char* name;
  bool required;
  const char* childClass;  // for Node only
};
constexpr TField Attr(const char* name, bool required = true) {
  return {TField::Attribute, name, required, nullptr};
}
constexpr TField AttrOpt(const char* name) { return Attr(name, false); }
constexpr TField Elem(const char* name, bool required = true) {
  return {TField::Element, name, required, nullptr};
}
constexpr TField ElemOpt(const char* name) { return Elem(name, false); }
constexpr TField Child(const char* name, const char* childClass, bool required = true) {
  return {TField::Node, name, required, childClass};
}
constexpr TField ChildOpt(const char* name, const char* childClass) {
  return Child(name, childClass, false);
}
// At least one of the children named, as "ce:amc|ce:ms"; each of them is
// declared on its own as optional.
constexpr TField OneOf(const char* names) { return {TField::Choice, names, true, nullptr}; }
struct TClassDecl {
  const char* className;
  std::initializer_list<TField> fields;
};
}  // namespace nodeschema

// Registers every class of a schema module, attributes and children in table
// order. Runs once per module name: a second call (tests, repeated start-up
// code) files nothing and returns false.
bool RegisterNodeSchema(const char* module, std::initializer_list<nodeschema::TClassDecl> classes);

// The registry entries of a class, in registration order.
std::vector<TAttrInfo> NodeAttrInfos(const QString& className);
std::vector<TNodeInfo> NodeChildInfos(const QString& className);

// ---- The XML reader

struct TXmlDocFree {
  void operator()(xmlDoc* doc) const;
};
using TXmlDoc = std::unique_ptr<xmlDoc, TXmlDocFree>;

// Parses a whole document from bytes (encoding from its declaration; UTF-8
// when there is none; windows-1251 and cp1251 by our own table). No network,
// no DTD loading, no external entities; a document that declares any entity
// or nests elements deeper than 256 levels or gives one element more than 256
// attributes is refused. Raises EXMLReadError when the bytes are not a well-formed
// document with a root element. utf8: the bytes are UTF-8
// whatever the declaration says (a text that was decoded already).
TXmlDoc ReadXmlDocument(const QByteArray& bytes, bool utf8 = false);

class TNodeIterator;

class TNode {
 public:
  explicit TNode(const TNodeClass& cls = TNodeClass());
  virtual ~TNode();
  TNode(const TNode&) = delete;
  TNode& operator=(const TNode&) = delete;

  // ---- Builders. They build an object of the given class.
  // Never raises for a failed check: Valid, TreeValid and Error record it.
  static std::unique_ptr<TNode> CreateFromElement(const TNodeClass& cls, xmlNode* element,
                                                  bool exactNames, TNode* parent = nullptr);
  // Parses the whole stream from its beginning; ENodeException when it cannot
  // be parsed or the tree is not valid. The stream stays the caller's.
  static std::unique_ptr<TNode> CreateFromStream(const TNodeClass& cls, QIODevice& stream,
                                                 bool exactNames);
  // The same for the bytes of a "data" column; zipped: a ZIP archive of the XML.
  static std::unique_ptr<TNode> CreateFromBlob(const TNodeClass& cls, const QByteArray& blob,
                                               bool zipped, bool exactNames);
  // Parses a text, wrapped in <wrapTag>...</wrapTag> when wrapTag is not empty.
  // Parse errors raise EXMLReadError; an invalid tree is returned as it is.
  static std::unique_ptr<TNode> CreateFromString(const TNodeClass& cls, const QString& wrapTag,
                                                 const QString& xml, bool exactNames);
  // A deep copy as plain TNode objects without parent links.
  static std::unique_ptr<TNode> CreateCopy(const TNode& source, const QString& newName = QString());

  QString ClassName() const;

  // ---- Checks
  bool Valid() const { return valid_; }
  bool TreeValid() const { return treeValid_; }
  const QString& Error() const { return error_; }
  TNode* Parent() const { return parent_; }
  void SetValid(bool flag);
  void SetTreeValid(bool flag);
  // The failed checks of the subtree, depth-first, each line ending in CR LF.
  QString GetErrors() const;

  // ---- Reading
  TNode* FindNode(const QString& path) const;
  // One attribute or simple element by name; a path finds nothing here:
  // FindNode walks to the node that holds the value.
  QString GetValue(const QString& name) const;
  // Called with a name holding a "/" before GetValue reads nothing for it:
  // the tests fail on such a call, the program leaves it unset.
  static void (*PathAsName)(const QString& name);
  int CountNodes(const QString& name) const;
  bool HasNode(const QString& name) const { return CountNodes(name) > 0; }
  TNodeIterator GetIterator(const QString& name);

  // ---- Editing
  void SetValue(const QString& name, const QString& value) { SetValueOrDelete(name, value, false); }
  void SetValueOrDelete(const QString& name, const QString& value, bool deleteIfEmpty);
  void AddAttribute(const QString& name, const QString& value);
  void AddElement(const QString& name, const QString& value);
  TNode* AddNode(std::unique_ptr<TNode> child);
  TNode* AddChild(std::unique_ptr<TNode> child, const QString& name);
  TNode* AddCopy(const TNode& source, const QString& newName = QString());
  void DeleteNodes(const QString& name);

  // ---- Writing back
  QString ToXml(const QString& name = QString(), bool stripDigits = false,
                const QString& indent = QString()) const;

  QString Name;  // the registered name; the root's as it stood in the document
  QString Text;  // trimmed text of the element's last text child
  TMyStringList AttrNames, AttrValues;  // parallel
  TMyStringList ElemNames, ElemValues;  // parallel: simple child elements
  std::vector<std::unique_ptr<TNode>> Children;

 private:
  friend class TNodeSaxBuilder;  // builds trees as the parser reads
  void Build(xmlNode* element, bool exactNames, TNode* parent);
  static std::unique_ptr<TNode> BuildChecked(const TNodeClass& cls, const QByteArray& bytes,
                                             bool exactNames);

  TNodeClass class_;
  bool valid_ = true;
  bool treeValid_ = true;
  TNode* parent_ = nullptr;
  QString error_;
};

// Walks the consecutive children of a node that share a name. After the
// walk ends (a step returned false) it stays ended.
class TNodeIterator {
 public:
  TNodeIterator(TNode* node, const QString& name) : node_(node), name_(name) {}

  bool Next();
  bool Prev();
  TNode* FindByValue(const QString& path, const QString& value) const;

  // The operations of the current child; empty results when there is none.
  TNodeIterator GetIterator(const QString& name) const;
  TNode* FindNode(const QString& path) const;
  QString GetValue(const QString& name) const;
  void SetValue(const QString& name, const QString& value);

  TNode* Node() const { return node_; }
  const QString& Name() const { return name_; }
  int Index() const { return index_; }
  TNode* Current() const { return current_; }

 private:
  bool End();

  TNode* node_;
  QString name_;
  int index_ = -1;
  TNode* current_ = nullptr;
  bool ended_ = false;
};

// Names compared without the text up to their first ':' and ignoring the
// case of Latin letters only.
bool SameNodeName(const QString& a, const QString& b);
// "&" first, then quotes, apostrophes and angle brackets; characters that
// XML 1.0 cannot carry at all are dropped.
QString EscapeXml(const QString& text);
// Attribute values: EscapeXml, and tab, line feed and carriage return as
// character references so that a reader keeps them.
QString EscapeXmlAttr(const QString& text);

// Form number and version of a declaration document; empty on any failure.
QString GetDeclFormNumber(xmlDoc* document);
QString GetDeclFormVersion(xmlDoc* document);
