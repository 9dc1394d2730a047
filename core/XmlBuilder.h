#pragma once
// Builds XML text without a document object model: a tree of tag nodes rendered as one
// line (no line breaks, no indentation) after the XML declaration.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace core {

class TTagNode
{
public:
    explicit TTagNode(QString name);
    ~TTagNode();
    TTagNode(const TTagNode&) = delete;
    TTagNode& operator=(const TTagNode&) = delete;

    const QString& Name() const { return m_name; }
    const QString& Text() const { return m_text; }
    // One "name=value" string per attribute, in the order of addition.
    const QStringList& Attributes() const { return m_attributes; }
    const std::vector<std::unique_ptr<TTagNode>>& Children() const { return m_children; }
    TTagNode* Parent() const { return m_parent; }

    // Creates, appends and returns a child with that name.
    TTagNode* AddChild(const QString& name);
    // Appends an existing node as the last child; the node is owned from now on.
    TTagNode* AddNode(std::unique_ptr<TTagNode> node);
    void AddAttribute(const QString& name, const QString& value);
    // With escape, & < > " ' become entities; without it the text is kept as given, so a
    // ready XML fragment can be the element's content.
    void SetText(const QString& text, bool escape);

    // A childless node without text renders as "<a/>" with the flag, "<a></a>" without.
    QString GetXml(bool selfClosing) const;

private:
    friend class TXmlBuilder;
    void AppendXml(QString& out, bool selfClosing) const;

    QString m_name;
    QString m_text;
    QStringList m_attributes;
    std::vector<std::unique_ptr<TTagNode>> m_children;
    TTagNode* m_parent = nullptr;
};

class TXmlBuilder
{
public:
    // For example ("1.0", "utf-8", "Integrador").
    TXmlBuilder(QString version, QString encoding, const QString& rootName);

    TTagNode* Root() const { return m_root.get(); }
    const QString& Version() const { return m_version; }
    const QString& Encoding() const { return m_encoding; }

    // The declaration directly followed by the root element.
    QString GetXml(bool selfClosing) const;

private:
    QString m_version;
    QString m_encoding;
    std::unique_ptr<TTagNode> m_root;
};

} // namespace core
