// An observer of transactions: told when one begins, enters a file, leaves
// it and ends. Every operation does nothing unless overridden.
#pragma once

class KqFile;
class KqTransaction;

class KqTransactionListener
{
public:
    virtual ~KqTransactionListener();
    virtual void TLTransactionBegun(KqTransaction &transaction);
    virtual void TLFileEntered(KqTransaction &transaction, KqFile &file);
    virtual void TLFileLeft(KqTransaction &transaction, KqFile &file, bool committed);
    virtual void TLTransactionEnded(KqTransaction &transaction);
};
