/*
 * Default bodies of the feature extractors' virtual operations: process and three reserved
 * operations report kFeatureNotImplemented, while getResult and the two others report kFeatureOk
 * without touching anything; copyOut is the shared step subclasses use to hand a vector out.
 */
#include "engine/features/CvrlFeatureBase.h"

#include <cstring>

namespace varnel {

CvrlFeatureBase::~CvrlFeatureBase() = default;

int32_t CvrlFeatureBase::reservedOperation1()
{
    return kFeatureNotImplemented;
}

int32_t CvrlFeatureBase::reservedOperation2()
{
    return kFeatureNotImplemented;
}

int32_t CvrlFeatureBase::process(const Vector<float>&)
{
    return kFeatureNotImplemented;
}

int32_t CvrlFeatureBase::reservedOperation3()
{
    return kFeatureNotImplemented;
}

int32_t CvrlFeatureBase::reservedOperation4()
{
    return kFeatureOk;
}

int32_t CvrlFeatureBase::getResult(Vector<float>&)
{
    return kFeatureOk;
}

int32_t CvrlFeatureBase::reservedOperation5()
{
    return kFeatureOk;
}

void CvrlFeatureBase::copyOut(const Vector<float>& from, Vector<float>& out)
{
    // An out already of from's count with data is reused as it is, so repeated calls with the same
    // size copy into the same buffer.
    if (out.count != from.count || out.data == nullptr)
        out.resize(from.count);
    // A count of zero copies nothing.
    if (out.count > 0)
        std::memcpy(out.data, from.data, sizeof(float) * static_cast<size_t>(out.count));
}

} // namespace varnel
