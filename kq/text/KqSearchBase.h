// The base of the search engines: holds the statement parser.
#pragma once

#include "kq/text/KqSearchParser.h"

class KqProgressInterface;

class KqSearchBase
{
public:
    KqSearchBase(KqRelateTree &tree, const char *relateNodeList, const char *dateFormat)
        : m_parser(tree, relateNodeList, dateFormat)
    {
    }
    KqSearchBase(const KqSearchBase &) = delete;
    KqSearchBase &operator=(const KqSearchBase &) = delete;
    // Virtual, so deleting a derived engine through a base pointer also runs the derived
    // destructor.
    virtual ~KqSearchBase();
    virtual void Search() = 0;
    virtual void Search(KqProgressInterface &progress) = 0;

protected:
    // Built by the base constructor, so it is ready before a derived constructor's body runs.
    KqSearchParser m_parser;
};
