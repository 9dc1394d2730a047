/*
 * Builds XML as a tree of nodes and renders it in one recursive walk that appends to a single
 * string. Each parent owns its children and the builder owns the root, so node pointers handed out
 * must not outlive the builder. Element text is escaped when it is set, and only if the caller
 * asks; attribute values are escaped later, while rendering.
 */
#include "core/XmlBuilder.h"

namespace core {

namespace {

// One pass over the text: the same result as replacing "&" first and then < > " '.
void AppendEscaped(QString& out, const QString& text)
{
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&#39;"); break;
        default: out += c;
        }
    }
}

} // namespace

TTagNode::TTagNode(QString name) : m_name(std::move(name)) {}

TTagNode::~TTagNode() = default;

TTagNode* TTagNode::AddChild(const QString& name)
{
    return AddNode(std::make_unique<TTagNode>(name));
}

TTagNode* TTagNode::AddNode(std::unique_ptr<TTagNode> node)
{
    if (!node)
        return nullptr;
    node->m_parent = this;
    m_children.push_back(std::move(node));
    // Nodes live on the heap, so this pointer stays valid when the vector grows.
    return m_children.back().get();
}

void TTagNode::AddAttribute(const QString& name, const QString& value)
{
    // The first "=" is the boundary when rendering: "q" with value "a=b" is stored as "q=a=b" and
    // split back into "q" and "a=b". A name must therefore not contain "=".
    m_attributes.append(name + u'=' + value);
}

void TTagNode::SetText(const QString& text, bool escape)
{
    if (!escape) {
        m_text = text;
        return;
    }
    m_text.clear();
    m_text.reserve(text.size());
    AppendEscaped(m_text, text);
}

QString TTagNode::GetXml(bool selfClosing) const
{
    QString out;
    AppendXml(out, selfClosing);
    return out;
}

void TTagNode::AppendXml(QString& out, bool selfClosing) const
{
    out += u'<';
    out += m_name;
    for (const QString& attribute : m_attributes) {
        const qsizetype eq = attribute.indexOf(u'=');
        out += u' ';
        out += attribute.left(eq);
        out += QLatin1String("=\"");
        // Values are escaped: a quote in a value must not end the attribute.
        AppendEscaped(out, attribute.mid(eq + 1));
        out += u'"';
    }
    if (m_text.isEmpty() && m_children.empty()) {
        if (selfClosing) {
            out += QLatin1String("/>");
        } else {
            out += QLatin1String("></");
            out += m_name;
            out += u'>';
        }
        return;
    }
    out += u'>';
    // Text comes before all children, whatever the order of the SetText and AddChild calls.
    out += m_text;
    for (const auto& child : m_children)
        child->AppendXml(out, selfClosing);
    out += QLatin1String("</");
    out += m_name;
    out += u'>';
}

TXmlBuilder::TXmlBuilder(QString version, QString encoding, const QString& rootName)
    : m_version(std::move(version)), m_encoding(std::move(encoding)), m_root(std::make_unique<TTagNode>(rootName))
{
}

QString TXmlBuilder::GetXml(bool selfClosing) const
{
    // The encoding is only declared here; whoever writes the string out must encode it to match.
    QString out = QStringLiteral("<?xml version=\"") + m_version + QStringLiteral("\" encoding=\"") + m_encoding
        + QStringLiteral("\"?>");
    m_root->AppendXml(out, selfClosing);
    return out;
}

} // namespace core
