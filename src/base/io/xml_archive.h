#pragma once

// The XML form of an object stream: a container document whose element
// "ROOT_TAG" holds one record after another, all in the file's text mode. An object record is an
// empty element "class" whose attribute "id" gives the class id in decimal,
// followed by what the object writes of itself.

#include <cstdint>
#include <memory>

#include "base/io/archive.h"
#include "base/io/file.h"
#include "base/io/xml_parser.h"
#include "base/io/xml_tag.h"

namespace base {

class CPXMLArchive;

/// A serializable class that also has an XML form.
class CPXMLSerializable {
public:
    virtual ~CPXMLSerializable() = default;
    [[nodiscard]] virtual HRESULT writeXML(CPXMLArchive& archive) = 0;
    [[nodiscard]] virtual HRESULT readXML(CPXMLArchive& archive) = 0;
};

class CPXMLArchive {
public:
    CPXMLArchive(CPFile* file, std::uint32_t mode) : file_(file), mode_(mode) {}
    /// Ends the document when a header was written and no footer yet.
    virtual ~CPXMLArchive();
    CPXMLArchive(const CPXMLArchive&) = delete;
    CPXMLArchive& operator=(const CPXMLArchive&) = delete;

    bool isLoading() const { return (mode_ & kArchiveLoad) != 0; }
    bool isStoring() const { return !isLoading(); }
    CPFile* getFile() const { return file_; }

    /// Nothing when loading; E_FAIL when the header was written already.
    [[nodiscard]] HRESULT writeHeader();
    /// E_FAIL when the document is closed already.
    [[nodiscard]] HRESULT writeFooter();
    /// Writes the header first when needed, then the tree, indented.
    [[nodiscard]] HRESULT writeTag(const CPXMLTag* tag);
    /// Replaces the caller's tree with a copy of the next record;
    /// kErrXmlNoMoreElements after the last, leaving the pointer empty.
    [[nodiscard]] HRESULT readTag(CPXMLTag** tag);

    /// Writes the "class" record of the object, then lets it write itself; throws on failure.
    void writeObject(CPSerializableObject* object);
    /// Creates the object named by the next "class" record and lets it read
    /// itself; throws E_FAIL for an unknown id or a record without an id.
    void readObject(CPSerializableObject*& object);

private:
    [[nodiscard]] HRESULT writeUnits(std::u16string_view text);

    CPFile* file_;
    std::uint32_t mode_;
    bool headerDone_ = false;
    bool closed_ = true;
    std::unique_ptr<CPXMLParser> parser_;
};

}  // namespace base
