#pragma once

#include <cstdint>

#include "engine/Vector.h"

namespace varnel {

// Results of the feature extractors; no caller examines them.
enum FeatureStatus : int32_t {
    kFeatureOk = 0,
    kFeatureInvalidParameters = 3,
    kFeatureNotImplemented = 6
};

// Base of the per-frame feature extractors. The reserved operations keep the
// table's layout; nothing overrides or calls them.
class CvrlFeatureBase {
public:
    virtual ~CvrlFeatureBase();
    virtual int32_t reservedOperation1();
    virtual int32_t reservedOperation2();
    // Consumes one input vector.
    virtual int32_t process(const Vector<float>& in);
    virtual int32_t reservedOperation3();
    virtual int32_t reservedOperation4();
    // Copies the feature vector out.
    virtual int32_t getResult(Vector<float>& out);
    virtual int32_t reservedOperation5();

protected:
    CvrlFeatureBase() = default;
    CvrlFeatureBase(const CvrlFeatureBase&) = delete;
    CvrlFeatureBase& operator=(const CvrlFeatureBase&) = delete;

    // Gives out count values of from, resizing out to from's count first when
    // its count differs or it has no data.
    static void copyOut(const Vector<float>& from, Vector<float>& out);
};

} // namespace varnel
