// One key line of an ini section: a key, always kept trimmed, and a value,
// kept as given.
#pragma once

#include <memory>

class KqIniLine
{
public:
    // A line 'key=value'; without "=" the whole text is the key and the
    // value is empty. A null text gives an empty key and value.
    explicit KqIniLine(const char *line = nullptr);
    KqIniLine(const char *key, const char *value);
    KqIniLine(const KqIniLine &other);
    KqIniLine &operator=(const KqIniLine &other);
    virtual ~KqIniLine();
    virtual std::unique_ptr<KqIniLine> Clone() const;

    void Copy(const KqIniLine &other);

    const char *GetKey() const { return m_key; }
    const char *GetValue() const { return m_value; }

    // Stored trimmed of leading and trailing blanks and control characters.
    void SetKey(const char *key);
    // Stored unchanged.
    void SetValue(const char *value);
    // Cut at the first "=": the part before it becomes the key, the part
    // after it the value (left alone when there is no "=").
    void SetLine(const char *line);

private:
    char *m_key = nullptr;
    char *m_value = nullptr;
};
