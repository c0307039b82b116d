// The XML form of the serialisation utilities: an object as an XML document (SerializeXML) and
// back (DeserializeXML). The root element is named after the class, each stored field a child
// element; list items are <Item>, map entries <Entry><Key/><Value/></Entry>.
//
// Read first: XmlWriter::Object and Value, then XmlReader::Make, Fill and Value.
#include <string_view>
#include <unordered_map>

#include "framework/data/KStoredField.h"
#include "framework/data/KUtf8.h"
#include "framework/data/KUtilSerializationInternal.h"
#include <pugixml.hpp>

namespace Kavro::KUtil {
namespace {

using namespace SerializationInternal;

// Clearing parse_eol keeps carriage returns inside texts, which pugixml would otherwise turn into
// line feeds. parse_ws_pcdata_single keeps a text of blanks when it is the sole content of its
// element, so a string of two spaces survives, while the indentation between child elements is
// still dropped.
constexpr unsigned kXmlParseFlags = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single;

// One writer serves one document: _path carries the chain of open objects through the recursion
// between Object and Value. A throw from a field skips Leave, so a writer cannot be used again
// after a failure.
class XmlWriter {
public:
    // Writes the fields of `object` into a node the caller has already named. `type` is the class
    // the object really has, `declared` the one the reader will assume. No object identity is
    // stored, so two pointers to one object are each written in full and come back as two objects.
    void Object(pugi::xml_node node, const TypeInfo* type, const void* object, const TypeInfo* declared,
                int depth, const Where& where) {
        if (IsEngineComponent(type)) where.Fail("holds an engine component, which is not stored");
        _path.Enter(object, type, where);
        // Make looks for this attribute to choose the class to build; without it the reader relies
        // on the declared class alone.
        if (declared != type) node.append_attribute("type") = type->FullName().c_str();
        // The children must follow the order of KStoredFields, because the reader pairs repeated
        // names by position.
        for (const KStoredField& f : KStoredFields(type))
            Value(node.append_child(f.field->name.c_str()), *f.field->type, f.In(type, object), depth + 1,
                  Where{"SerializeXML", type, f.field});
        _path.Leave();
    }

private:
    // An empty text adds no child node; the reader gets the same empty text back, since
    // child_value gives "" for an element without text.
    void Text(pugi::xml_node node, const std::string& text, const Where& where) {
        if (!IsValidUtf8(text)) where.Fail("holds a text that is not valid UTF-8");
        if (!text.empty()) node.append_child(pugi::node_pcdata).set_value(text.c_str());
    }

    // Dispatches on the kind of the value and recurses for containers. Depth grows by one per
    // field, item, key or map value, but not for the step into an object: a list field at depth 1
    // has items at 2, and the fields of an object in it are at 3. The code after each Fail counts
    // on it not returning.
    void Value(pugi::xml_node node, const TypeDesc& d, const void* value, int depth, const Where& where) {
        CheckDepth(depth, where);
        // Tested before the kind, so a class with a surrogate is stored as the surrogate's
        // members, not field by field. The reader makes the same test first; the two orders have
        // to stay alike.
        if (const ISerializationSurrogate* s = SurrogateFor(d)) {
            KSerializationInfo info;
            s->GetObjectData(value, info);
            for (const auto& m : info.Members()) {
                pugi::xml_node child = node.append_child(m.name.c_str());
                switch (m.kind) {
                case ValueKind::Bool:
                    Text(child, std::get<bool>(m.value) ? "true" : "false", where);
                    break;
                case ValueKind::Float:
                    Text(child, NumberText(std::get<float>(m.value)), where);
                    break;
                case ValueKind::Double:
                    Text(child, NumberText(std::get<double>(m.value)), where);
                    break;
                case ValueKind::String:
                    Text(child, std::get<std::string>(m.value), where);
                    break;
                // The remaining kinds are taken as integers, held as std::int64_t when signed and
                // as std::uint64_t otherwise. A member whose value does not match its kind makes
                // std::get throw std::bad_variant_access.
                default:
                    Text(child,
                         IsSignedIntegerKind(m.kind) ? std::to_string(std::get<std::int64_t>(m.value))
                                                     : std::to_string(std::get<std::uint64_t>(m.value)),
                         where);
                }
            }
            return;
        }
        std::string text;
        switch (d.kind) {
        case ValueKind::Float:
            Text(node, NumberText(*static_cast<const float*>(value)), where);
            return;
        case ValueKind::Double:
            Text(node, NumberText(*static_cast<const double*>(value)), where);
            return;
        case ValueKind::Class: {
            const TypeInfo* t = d.Target();
            if (!t || t->IsEnum()) where.Fail("has a class that is not registered");
            // An object held by value has exactly its declared class, so `t` is passed twice and
            // no "type" attribute appears.
            Object(node, t, value, t, depth, where);
            return;
        }
        case ValueKind::SharedPointer: {
            std::shared_ptr<const void> object = d.sharedObject(value);
            // The "nil" mark tells a null pointer from an object whose class has no stored fields,
            // which would also be an empty element.
            if (!object) {
                node.append_attribute("nil") = "true";
                return;
            }
            Object(node, DynamicClass(d, value, where), object.get(), d.Target(), depth, where);
            return;
        }
        case ValueKind::List:
        case ValueKind::Array: {
            std::size_t n = d.size(value);
            for (std::size_t i = 0; i < n; ++i) {
                pugi::xml_node item = node.append_child("Item");
                // A container without `at` cannot give the address of an element, so the bit is
                // copied into a local bool and that is written. The const_cast is needed because
                // `at` takes a mutable container; the element is only read here.
                if (d.at) {
                    Value(item, *d.element, d.at(const_cast<void*>(value), i), depth + 1, where);
                } else {
                    bool bit = d.getBit(value, i);
                    Value(item, *d.element, &bit, depth + 1, where);
                }
            }
            return;
        }
        case ValueKind::Map:
            d.mapForEach(value, [&](const void* k, const void* v) {
                pugi::xml_node entry = node.append_child("Entry");
                Value(entry.append_child("Key"), *d.key, k, depth + 1, where);
                Value(entry.append_child("Value"), *d.element, v, depth + 1, where);
            });
            return;
        default:
            // KeyText turns the scalar kinds not handled above into text and returns false for a
            // kind that has no text form.
            if (KeyText(d, value, text)) {
                Text(node, text, where);
                return;
            }
            where.Fail("cannot be stored (raw pointers, handles and unregistered types have no stored form)");
        }
    }

    CyclePath _path;
};

class XmlReader {
public:
    // Walks the fields of the class, not the children of the node: unknown elements are ignored,
    // and a field without an element keeps the value the object already has.
    void Fill(pugi::xml_node node, const TypeInfo* type, void* object, int depth) {
        // The n-th child of a name fills the n-th field of that name (names may repeat along bases).
        std::unordered_map<std::string, pugi::xml_node> next;
        for (const KStoredField& f : KStoredFields(type)) {
            auto it = next.find(f.field->name);
            pugi::xml_node child = it == next.end() ? node.child(f.field->name.c_str())
                                                    : it->second.next_sibling(f.field->name.c_str());
            // A null node is remembered too. With one "id" element and three fields of that name,
            // the first field takes it, the second finds no sibling, and the third asks the null
            // node and gets null again.
            next[f.field->name] = child;
            if (child)
                Value(child, *f.field->type, f.In(type, object), depth + 1,
                      Where{"DeserializeXML", type, f.field});
        }
    }

    // Builds the object first and then fills it, so whatever the document omits stays as Create
    // left it. A missing "type" attribute is passed on as a null name, which differs from one that
    // is present but empty.
    KObjectRef Make(pugi::xml_node node, const TypeInfo* declared, int depth, const Where& where) {
        pugi::xml_attribute named = node.attribute("type");
        std::string name = named.value();
        KObjectRef object = Create(ClassToBuild(declared, named ? &name : nullptr, where));
        Fill(node, object.type, object.object.get(), depth);
        return object;
    }

private:
    void Value(pugi::xml_node node, const TypeDesc& d, void* dest, int depth, const Where& where) {
        CheckDepth(depth, where);
        if (const ISerializationSurrogate* s = SurrogateFor(d)) {
            // The document holds bare text, so the surrogate is first asked to describe the
            // present value: this gives the member names, their kinds and the fallback values. If
            // only "w" of a rotation is in the document, "x", "y" and "z" are carried over from
            // `dest`.
            KSerializationInfo current, updated;
            s->GetObjectData(dest, current);
            for (KSerializationInfo::Member m : current.Members()) {
                if (pugi::xml_node child = node.child(m.name.c_str())) {
                    std::string text = child.child_value();
                    bool ok = true;
                    switch (m.kind) {
                    case ValueKind::Bool: {
                        bool b = false;
                        ok = ParseScalarText(DescribeType<bool>(), text, &b);
                        m.value = b;
                        break;
                    }
                    case ValueKind::Float: {
                        float f = 0;
                        ok = ParseNumber(text, f);
                        m.value = f;
                        break;
                    }
                    case ValueKind::Double: {
                        double v = 0;
                        ok = ParseNumber(text, v);
                        m.value = v;
                        break;
                    }
                    case ValueKind::String:
                        m.value = text;
                        break;
                    default: {
                        // SetSigned and SetUnsigned are called for their result alone, to refuse a
                        // number that m.kind cannot hold. What they write to `scratch` is dropped,
                        // and the surrogate receives the 64-bit `n`.
                        std::uint64_t scratch = 0;
                        if (IsSignedIntegerKind(m.kind)) {
                            std::int64_t n = 0;
                            ok = ParseNumber(text, n) && SetSigned(m.kind, &scratch, n);
                            m.value = n;
                        } else {
                            std::uint64_t n = 0;
                            ok = ParseNumber(text, n) && SetUnsigned(m.kind, &scratch, n);
                            m.value = n;
                        }
                    }
                    }
                    if (!ok)
                        where.Fail("holds a member '" + m.name + "' that does not read: \"" + text + "\"");
                }
                updated.AddMember(std::move(m));
            }
            // Called once every member has been read, so a member that fails leaves `dest`
            // unchanged.
            s->SetObjectData(dest, updated);
            return;
        }
        switch (d.kind) {
        case ValueKind::Class: {
            const TypeInfo* t = d.Target();
            if (!t || t->IsEnum()) where.Fail("has a class that is not registered");
            // The object already exists inside its owner, so it is filled in place and no class is
            // chosen.
            Fill(node, t, dest, depth);
            return;
        }
        case ValueKind::SharedPointer: {
            if (std::string_view(node.attribute("nil").value()) == "true") {
                d.sharedAssign(dest, nullptr, nullptr);
                return;
            }
            const TypeInfo* want = d.Target();
            if (!want) where.Fail("has a class that is not registered");
            KObjectRef object = Make(node, want, depth, where);
            // `object.object` keeps the whole object alive, while Upcast supplies the address of
            // its `want` part. The two addresses can differ when a class has several bases.
            d.sharedAssign(dest, object.object, object.type->Upcast(object.object.get(), want));
            return;
        }
        case ValueKind::List:
        case ValueKind::Array: {
            // The items are gathered first because their number is needed before any element is
            // touched: an array of 3 refuses a document with 2, and a list is resized once, so no
            // address from `at` is invalidated by later growth.
            std::vector<pugi::xml_node> items;
            for (pugi::xml_node item : node.children("Item"))
                items.push_back(item);
            if (d.kind == ValueKind::Array && items.size() != d.fixedLength)
                where.Fail("holds " + std::to_string(d.fixedLength) + " elements, the document " +
                           std::to_string(items.size()));
            if (d.kind == ValueKind::List) d.resize(dest, items.size());
            for (std::size_t i = 0; i < items.size(); ++i) {
                if (d.at) {
                    Value(items[i], *d.element, d.at(dest, i), depth + 1, where);
                } else {
                    bool bit = false;
                    Value(items[i], *d.element, &bit, depth + 1, where);
                    d.setBit(dest, i, bit);
                }
            }
            return;
        }
        case ValueKind::Map: {
            // Checked before mapClear, so a map that cannot be filled keeps its entries.
            if (!d.mapEmplace || !d.key->makeDefault) where.Fail("is a map that cannot be filled");
            d.mapClear(dest);
            for (pugi::xml_node entry : node.children("Entry")) {
                std::shared_ptr<void> key = d.key->makeDefault();
                // The key must be complete before mapEmplace, since it decides the place of the
                // entry; the value is then read straight into the slot. A null slot means the key
                // is already there.
                Value(entry.child("Key"), *d.key, key.get(), depth + 1, where);
                void* slot = d.mapEmplace(dest, key.get());
                if (!slot) where.Fail("holds a map key twice");
                Value(entry.child("Value"), *d.element, slot, depth + 1, where);
            }
            return;
        }
        default: {
            // child_value returns the first piece of text in the element, or "" when there is
            // none.
            std::string text = node.child_value();
            if (d.kind == ValueKind::String || d.kind == ValueKind::Bool || d.kind == ValueKind::Float ||
                d.kind == ValueKind::Double || d.kind == ValueKind::Enum || IsIntegerKind(d.kind)) {
                if (!ParseScalarText(d, text, dest))
                    where.Fail("holds \"" + text + "\", which does not fit its type");
                return;
            }
            where.Fail("cannot be read (raw pointers, handles and unregistered types have no stored form)");
        }
        }
    }
};

} // namespace

namespace detail {

// The whole document is built in memory before the file is opened, so an object that cannot be
// stored leaves an existing file as it was.
void SerializeXML(const std::string& filename, const TypeInfo* type, const void* object,
                  const TypeInfo* declared) {
    pugi::xml_document doc;
    pugi::xml_node decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    XmlWriter().Object(doc.append_child(type->Name().c_str()), type, object, declared, 0,
                       Where{"SerializeXML"});
    if (!doc.save_file(filename.c_str(), "  ", pugi::format_indent, pugi::encoding_utf8))
        throw std::runtime_error("SerializeXML: cannot write '" + filename + "'");
}

} // namespace detail

// A file that cannot be read is a std::runtime_error, one that is not well-formed a
// KSerializationError with the byte offset. The input is read as UTF-8 whatever its declaration
// says.
KObjectRef DeserializeXML(const std::string& filename, const TypeInfo* type) {
    pugi::xml_document doc;
    pugi::xml_parse_result result = doc.load_file(filename.c_str(), kXmlParseFlags, pugi::encoding_utf8);
    if (result.status == pugi::status_file_not_found || result.status == pugi::status_io_error ||
        result.status == pugi::status_out_of_memory)
        throw std::runtime_error("DeserializeXML: cannot read '" + filename + "': " + result.description());
    if (!result)
        throw KSerializationError("DeserializeXML: '" + filename + "' is not an XML document: " +
                                  result.description() + " at byte " + std::to_string(result.offset));
    // The name of the root element is not compared with `type`; its "type" attribute alone can ask
    // for another class.
    pugi::xml_node rootNode = doc.document_element();
    if (!rootNode) throw KSerializationError("DeserializeXML: '" + filename + "' has no root element");
    return XmlReader().Make(rootNode, type, 0, Where{"DeserializeXML"});
}

} // namespace Kavro::KUtil
