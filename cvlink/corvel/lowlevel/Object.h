// The abstract base of every class of the connection library.
#pragma once

namespace cvlink {

class Object {
public:
    virtual ~Object() = 0;

    // Kept for every class of the library; instances are not counted.
    static int getNumInstances() { return -1; }

protected:
    Object() = default;
    Object(const Object&) = default;
    Object& operator=(const Object&) = default;

private:
    static int numInstances;
};

inline Object::~Object() = default;

}  // namespace cvlink
