#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "backend/utils/Json.h"

namespace backend {

// A queue that stays on the device, at a constant cost per operation
// however long it grows. Every element lives in a store file of its own,
// "<name>.item-<n>", numbered in the order of arrival: the files present
// are the queue. Queuing creates one file (written whole, then renamed into
// place), taking out removes one, so a killed process loses nothing it was
// told was queued and keeps nothing it was told was taken out. Numbers
// stay within the range read back: at its end the elements are renumbered
// from 0, in order; a file numbered otherwise (leading zeros, past the
// range) is no element and is set aside with a warning. The index
// store "<name>" holds only the metadata of the few elements that carry
// any. Writes do not wait for the disk: flush() does (deactivation,
// shut-down).
//
// The older layouts (an index listing every element's value store) are
// read and converted when the queue is opened; elements that are not
// well-formed records are then set aside as broken.
class PersistentQueue {
public:
    using Json = utils::Json;

    explicit PersistentQueue(std::string name);
    ~PersistentQueue();

    void enqueue(const Json& object);
    void enqueue(const Json& object, const Json& metaData);
    Json dequeue();
    Json peek();
    void clear();
    // Waits until every change so far is on disk.
    void flush();
    // Keeps the elements for which the callback (index, meta) answers true;
    // index 0 is the newest element, the head the last.
    void filter(const std::function<bool(int index, const Json& meta)>& callback);
    int length();
    // Takes the head out of the queue into the broken entries (with its
    // value), for a queued request that cannot be read.
    void setAsideHead(const std::string& reason);
    const std::string& name() const { return mName; }

    // The store name of the element numbered `number`.
    std::string elementName(int64_t number) const;
    // Whether a store name is an element's of some queue (not an index).
    static bool isElementName(const std::string& storeName);

private:
    std::filesystem::path storePath(const std::string& storeName) const;
    std::filesystem::path elementPath(int64_t number) const;
    // The index's contents on disk; null when there is none.
    Json readIndexFile();
    bool readMetas(const Json& state);
    void convertOlderLayout(Json& index);
    // The element files present, and the metadata of only those.
    void readElements();
    void writeIndex();
    void noteWrite(const std::string& store, bool written, const std::string& reason);
    bool writeElement(int64_t number, const Json& value);
    // The element's value; null when it is missing or unreadable.
    Json readElement(int64_t number);
    // Removes the element's file and metadata; answers whether the index
    // changed (it had metadata).
    bool removeElement(int64_t number);
    // Gives the element numbered `from` the free number `to`; false when
    // it could not (nothing changed then).
    bool moveElement(int64_t from, int64_t to);
    // Numbers the elements from 0 in their order, as far as the disk lets.
    void renumber();
    // Skips unreadable elements; answers the head's value (null: empty)
    // and whether the index changed on the way.
    Json headValue(bool& changed);
    void removeHead();

    std::string mName;
    // The numbers of the elements, oldest first.
    std::set<int64_t> mNumbers;
    int64_t mNext = 0;  // the number the next element gets
    // The metadata, the head's value and unwritten elements (JSON values).
    struct Values;
    std::unique_ptr<Values> mValues;
    bool mIndexUnwritten = false;
    // A write failed and was logged: a disk that stays full is reported
    // once, not for every score queued.
    bool mWriteFailing = false;
};

}  // namespace backend
