#include "engine/resources/resource_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/resources/host_uri_resolvers.h"
#include "engine/resources/memory_data_provider.h"
#include "engine/resources/tests/resource_test_support.h"

namespace qor::resource {
namespace {

using testing::bufferUri;
using testing::ResourceServices;
using testing::textOf;


// Records the URIs the registry announces and the resources the callbacks
// receive, in the order they happen.
struct Journal {
  std::vector<std::string> events;
  std::vector<Resource> received;

  void onFinished(const std::string& uri) { events.push_back("finished " + uri); }
  ResourceCallback callback(const std::string& name) {
    return [this, name](const Resource& resource) {
      events.push_back(name);
      received.push_back(resource);
    };
  }
};

// Counts the per-frame updates it receives.
class CountingProvider : public compute::MemoryDataProvider {
 public:
  explicit CountingProvider(int& counter) : MemoryDataProvider(types::Data{}), updates(counter) {}
  void update() override { ++updates; }
  int& updates;
};

TEST(ResourceRegistryTest, BufferLoadsReadyOnTheFirstCallAndAccessesAreStamped) {
  ResourceServices env;
  const std::string uri = bufferUri(env.bufferWith("\x89PNG\r\n\x1A\nrest of it"));

  const Resource first = env.registry->getResource(env.services, uri, ResourceLifetime::Referenced, false);
  EXPECT_EQ(first.state, ResourceState::Ready);
  EXPECT_EQ(first.mimeType, types::MimeType::ImagePng);
  EXPECT_EQ(first.lifetime, ResourceLifetime::Referenced);
  EXPECT_EQ(first.lastAccess, 0u);
  EXPECT_EQ(textOf(first), "\x89PNG\r\n\x1A\nrest of it");
  EXPECT_FALSE(env.registry->hasPendingLoads());

  // Finishing the load was the first stamp; each access that finds the
  // entry stores the counter before the increment.
  std::vector<std::uint64_t> stamps;
  for (int i = 0; i < 3; ++i) {
    env.registry->getResource(env.services, uri, ResourceLifetime::Referenced, false);
    stamps.push_back(env.registry->findResource(uri)->lastAccess);
  }
  EXPECT_EQ(stamps, (std::vector<std::uint64_t>{1, 2, 3}));
}

TEST(ResourceRegistryTest, EmptyBufferStaysPendingUntilWrittenThenNotifiesInOrder) {
  ResourceServices env;
  const std::uint32_t id = env.buffers->createBuffer();
  const std::string uri = bufferUri(id);
  Journal journal;
  ecs::ScopedConnection connection = ecs::Sink{env.registry->resourceFinished}.connect<&Journal::onFinished>(journal);

  EXPECT_EQ(env.registry->getResource(env.services, uri, ResourceLifetime::Persistent, false).state,
            ResourceState::Pending);
  EXPECT_TRUE(env.registry->hasPendingLoads());
  env.registry->requestResource(uri, ResourceLifetime::Persistent, journal.callback("first"), false);
  env.registry->requestResource(uri, ResourceLifetime::Persistent, journal.callback("second"), false);
  EXPECT_TRUE(env.registry->updatePendingResources(env.services).empty());
  EXPECT_TRUE(journal.events.empty());

  env.write(id, "bytes");
  EXPECT_EQ(env.registry->updatePendingResources(env.services), std::vector<std::string>{uri});
  EXPECT_EQ(journal.events, (std::vector<std::string>{"finished " + uri, "first", "second"}));
  ASSERT_EQ(journal.received.size(), 2u);
  EXPECT_EQ(journal.received[0].state, ResourceState::Ready);
  EXPECT_EQ(journal.received[0].data, journal.received[1].data);
  EXPECT_EQ(textOf(journal.received[1]), "bytes");
  EXPECT_FALSE(env.registry->hasPendingLoads());
}

// A callback may remove entries (a scene pass evicts the finished ones no
// block uses): the loads that finished beside it still get what they
// loaded, and all are told in the order they were asked for.
TEST(ResourceRegistryTest, LoadsFinishingTogetherAreToldInRequestOrderWithTheirOwnResults) {
  ResourceServices env;
  std::vector<std::string> uris;
  std::vector<std::uint32_t> ids;
  for (int i = 0; i < 12; ++i) ids.push_back(env.buffers->createBuffer());
  Journal journal;
  // Asked for in an order of their own, not that of their ids.
  for (std::size_t i = 0; i < ids.size(); ++i) uris.push_back(bufferUri(ids[(i * 5) % ids.size()]));
  for (const std::string& uri : uris) {
    ResourceCallback record = journal.callback(uri);
    env.registry->requestResource(
        uri, ResourceLifetime::Referenced,
        [&env, record](const Resource& resource) {
          record(resource);
          env.registry->clearFinishedResources();
        },
        false);
  }
  for (const std::uint32_t id : ids) env.write(id, "bytes of " + std::to_string(id));
  EXPECT_EQ(env.registry->updatePendingResources(env.services), uris);
  EXPECT_EQ(journal.events, uris);
  ASSERT_EQ(journal.received.size(), uris.size());
  for (std::size_t i = 0; i < uris.size(); ++i) {
    EXPECT_EQ(journal.received[i].state, ResourceState::Ready) << uris[i];
    EXPECT_EQ(textOf(journal.received[i]), "bytes of " + uris[i].substr(std::string("buffer://").size())) << uris[i];
  }
}

TEST(ResourceRegistryTest, RequestForAFinishedEntryAnswersBeforeReturning) {
  ResourceServices env;
  const std::string ready = bufferUri(env.bufferWith("x"));
  const std::string failed = bufferUri(env.buffers->createBuffer() + 1000);  // never registered
  env.registry->getResource(env.services, ready, ResourceLifetime::Persistent, false);
  env.registry->getResource(env.services, failed, ResourceLifetime::Persistent, false);

  Journal journal;
  env.registry->requestResource(ready, ResourceLifetime::Persistent, journal.callback("ready"), false);
  env.registry->requestResource(failed, ResourceLifetime::Persistent, journal.callback("failed"), false);
  ASSERT_EQ(journal.received.size(), 2u);
  EXPECT_EQ(journal.received[0].state, ResourceState::Ready);
  EXPECT_EQ(journal.received[1].state, ResourceState::Failed);
  EXPECT_EQ(journal.received[1].error, ResourceError::Unknown);
}

TEST(ResourceRegistryTest, RequestOfANewUriLoadsOnlyInTheNextUpdate) {
  ResourceServices env;
  const std::string uri = bufferUri(env.bufferWith("x"));
  Journal journal;
  env.registry->requestResource(uri, ResourceLifetime::Referenced, journal.callback("cb"), false);
  const Resource* entry = env.registry->findResource(uri);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->state, ResourceState::Pending);
  EXPECT_EQ(entry->mimeType, types::MimeType::Unknown);
  EXPECT_EQ(entry->lifetime, ResourceLifetime::Referenced);
  EXPECT_EQ(entry->data, nullptr);
  EXPECT_TRUE(journal.events.empty());

  env.registry->updatePendingResources(env.services);
  EXPECT_EQ(journal.events, std::vector<std::string>{"cb"});
}

TEST(ResourceRegistryTest, FailedEntriesAreCachedUntilARetry) {
  ResourceServices env;
  const std::uint32_t id = env.buffers->createBuffer();
  env.buffers->destroyBuffer(id);
  const std::string uri = bufferUri(id);
  EXPECT_EQ(env.registry->getResource(env.services, uri, ResourceLifetime::Persistent, false).state,
            ResourceState::Failed);

  // The failure stays even after the cause is gone, until a retry.
  env.buffers->restoreBuffers({{id, {'o', 'k'}}});
  EXPECT_EQ(env.registry->getResource(env.services, uri, ResourceLifetime::Persistent, false).state,
            ResourceState::Failed);
  const Resource retried = env.registry->getResource(env.services, uri, ResourceLifetime::Persistent, true);
  EXPECT_EQ(retried.state, ResourceState::Ready);
  EXPECT_EQ(textOf(retried), "ok");
}

TEST(ResourceRegistryTest, UnresolvedResultsLeaveNoEntry) {
  ResourceServices env;
  // Synchronous path: a scheme no loader serves.
  const Resource direct = env.registry->getResource(env.services, "ftp://host/a.png", ResourceLifetime::Persistent, false);
  EXPECT_EQ(direct.state, ResourceState::Failed);
  EXPECT_EQ(direct.error, ResourceError::Unresolved);
  EXPECT_EQ(env.registry->findResource("ftp://host/a.png"), nullptr);

  // Asynchronous path: the failure reaches the callback, the entry goes.
  Journal journal;
  env.registry->requestResource("ftp://host/b.png", ResourceLifetime::Persistent, journal.callback("cb"), false);
  env.registry->updatePendingResources(env.services);
  ASSERT_EQ(journal.received.size(), 1u);
  EXPECT_EQ(journal.received[0].error, ResourceError::Unresolved);
  EXPECT_EQ(env.registry->findResource("ftp://host/b.png"), nullptr);
}

TEST(ResourceRegistryTest, HostResolverAnsweringLaterKeepsTheLoadPending) {
  ResourceServices env;
  const std::string target = bufferUri(env.bufferWith("resolved"));
  std::vector<std::pair<std::string, uriresolver::ResolveCallback>> asked;
  env.resolver->setResolver([&](const std::string& uri, uriresolver::ResolveCallback done) {
    asked.emplace_back(uri, std::move(done));
  });

  Journal journal;
  env.registry->requestResource("asset/a", ResourceLifetime::Persistent, journal.callback("a"), false);
  env.registry->requestResource("asset/b", ResourceLifetime::Persistent, journal.callback("b"), false);
  env.registry->updatePendingResources(env.services);
  env.registry->updatePendingResources(env.services);
  ASSERT_EQ(asked.size(), 2u);  // asked once each, however many frames pass
  EXPECT_TRUE(journal.events.empty());

  for (auto& [uri, done] : asked) {
    if (uri == "asset/a") done(target);
    if (uri == "asset/b") done(makeError(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", uri}}));
  }
  env.registry->updatePendingResources(env.services);
  ASSERT_EQ(journal.received.size(), 2u);
  EXPECT_EQ(textOf(env.registry->getResource(env.services, "asset/a", ResourceLifetime::Persistent, false)),
            "resolved");
  // The resolver's error is the failure of the load, kept like any other.
  const Resource* failed = env.registry->findResource("asset/b");
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->state, ResourceState::Failed);
  EXPECT_EQ(failed->error, ResourceError::Unresolved);
}

// What the host's resolver answers is the load's result: a caller that asks
// at every frame sees its failure, and the host is not asked again until it
// installs a resolver or a caller retries.
TEST(ResourceRegistryTest, AFailureTheHostAnsweredStaysUntilAnotherResolver) {
  ResourceServices env;
  env.settings().web.maxUriLength = 64;
  const std::string target = bufferUri(env.bufferWith("resolved"));
  std::vector<std::string> asked;
  env.resolver->setResolver([&](const std::string& uri, uriresolver::ResolveCallback done) {
    asked.push_back(uri);
    if (uri == "asset/long") return done("file:///" + std::string(57, 'a'));  // 65 bytes
    done(makeError(ErrorId::UTILS_URI_PARSE_FAILED, {{"uri", uri}}));
  });

  for (int frame = 0; frame < 3; ++frame) {
    for (const char* uri : {"asset/a", "asset/long"}) {
      const Resource polled = env.registry->getResource(env.services, uri, ResourceLifetime::Referenced, false);
      EXPECT_EQ(polled.state, ResourceState::Failed) << uri;
      EXPECT_EQ(polled.error, ResourceError::Unresolved) << uri;
    }
    env.registry->updatePendingResources(env.services);
  }
  EXPECT_EQ(asked, (std::vector<std::string>{"asset/a", "asset/long"}));
  EXPECT_EQ(env.registry->findResource("asset/long")->failure,
            "the URI resolver's answer is longer than \"web/maxUriLength\" (64 bytes)");
  Journal journal;
  env.registry->requestResource("asset/a", ResourceLifetime::Referenced, journal.callback("again"), false);
  EXPECT_EQ(journal.events, std::vector<std::string>{"again"});  // at once, from the kept entry

  // A retry asks the host again.
  env.registry->getResource(env.services, "asset/a", ResourceLifetime::Referenced, true);
  EXPECT_EQ(asked.size(), 3u);

  // Another resolver: the failures go, the next request asks it.
  uriresolver::installHostResolver(env.services, [&](const std::string&, uriresolver::ResolveCallback done) {
    done(target);
  });
  EXPECT_EQ(env.registry->findResource("asset/a"), nullptr);
  EXPECT_EQ(env.registry->findResource("asset/long"), nullptr);
  EXPECT_EQ(textOf(env.registry->getResource(env.services, "asset/a", ResourceLifetime::Referenced, false)),
            "resolved");
}

TEST(ResourceRegistryTest, RemovingAPendingEntryDoesNotStopItsLoad) {
  ResourceServices env;
  const std::uint32_t id = env.buffers->createBuffer();
  const std::string uri = bufferUri(id);
  Journal journal;
  env.registry->requestResource(uri, ResourceLifetime::Referenced, journal.callback("cb"), false);
  EXPECT_TRUE(env.registry->removeResource(uri));
  EXPECT_FALSE(env.registry->removeResource(uri));
  env.write(id, "late");
  env.registry->updatePendingResources(env.services);
  ASSERT_EQ(journal.received.size(), 1u);
  const Resource* entry = env.registry->findResource(uri);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->state, ResourceState::Ready);
  // Recreated empty before the answer, so the lifetime is the default one.
  EXPECT_EQ(entry->lifetime, ResourceLifetime::Persistent);
}

TEST(ResourceRegistryTest, CancelStopsReferencedLoadsOnly) {
  ResourceServices env;
  const std::uint32_t referencedId = env.buffers->createBuffer();
  const std::uint32_t persistentId = env.buffers->createBuffer();
  Journal journal;
  env.registry->requestResource(bufferUri(referencedId), ResourceLifetime::Referenced, journal.callback("ref"), false);
  env.registry->requestResource(bufferUri(persistentId), ResourceLifetime::Persistent, journal.callback("font"), false);
  env.registry->cancelPendingResources();

  ASSERT_EQ(journal.events, std::vector<std::string>{"ref"});
  EXPECT_EQ(journal.received[0].state, ResourceState::Failed);
  EXPECT_EQ(journal.received[0].error, ResourceError::Cancelled);
  EXPECT_EQ(env.registry->findResource(bufferUri(referencedId)), nullptr);

  env.write(referencedId, "a");
  env.write(persistentId, "b");
  EXPECT_EQ(env.registry->updatePendingResources(env.services), std::vector<std::string>{bufferUri(persistentId)});
  EXPECT_EQ(journal.events, (std::vector<std::string>{"ref", "font"}));
}

TEST(ResourceRegistryTest, SetClearAndProviderUpdates) {
  ResourceServices env;
  int updates = 0;
  Resource made;
  made.state = ResourceState::Ready;
  made.lastAccess = 42;
  made.data = std::make_shared<CountingProvider>(updates);
  env.registry->setResource("made://a", made);
  EXPECT_EQ(env.registry->findResource("made://a")->lastAccess, 42u);

  // No pending loader, and still every provider is updated once.
  env.registry->updatePendingResources(env.services);
  EXPECT_EQ(updates, 1);

  const std::uint32_t waiting = env.buffers->createBuffer();
  env.registry->getResource(env.services, bufferUri(waiting), ResourceLifetime::Persistent, false);
  env.registry->clearFinishedResources();
  EXPECT_EQ(env.registry->findResource("made://a"), nullptr);
  EXPECT_NE(env.registry->findResource(bufferUri(waiting)), nullptr);
}

TEST(ResourceRegistryTest, CallbacksMayRequestTheUriTheyAreToldAbout) {
  ResourceServices env;
  const std::uint32_t id = env.buffers->createBuffer();
  const std::string uri = bufferUri(id);
  int nested = 0;
  env.registry->requestResource(
      uri, ResourceLifetime::Persistent,
      [&](const Resource&) {
        env.registry->requestResource(uri, ResourceLifetime::Persistent, [&](const Resource&) { ++nested; }, false);
      },
      false);
  env.write(id, "x");
  env.registry->updatePendingResources(env.services);
  EXPECT_EQ(nested, 1);
}

TEST(ResourceRegistryTest, BufferResourcesKeepTheirSnapshot) {
  ResourceServices env;
  const std::uint32_t id = env.bufferWith("original");
  const std::string uri = bufferUri(id);
  const Resource loaded = env.registry->getResource(env.services, uri, ResourceLifetime::Persistent, false);
  ASSERT_EQ(loaded.state, ResourceState::Ready);
  auto before = loaded.data->getData();
  ASSERT_TRUE(before.hasValue());

  // Rewriting and then removing the buffer publishes new snapshots; the
  // cached resource and the bytes handed out stay intact.
  env.write(id, "rewritten and longer than before");
  env.buffers->destroyBuffer(id);
  EXPECT_EQ(textOf(*env.registry->findResource(uri)), "original");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(before->bytes.get()), before->size), "original");
}

TEST(ResourceRegistryTest, ResourceGetDataReportsEachState) {
  ResourceServices env;
  const std::string ready = bufferUri(env.bufferWith("bytes"));
  const std::string empty = bufferUri(env.buffers->createBuffer());
  auto data = Resource::getData(env.services, ready);
  ASSERT_TRUE(data.hasValue());
  EXPECT_EQ(data->size, 5u);
  // Buffers are read without an entry.
  EXPECT_EQ(env.registry->findResource(ready), nullptr);

  auto pending = Resource::getData(env.services, empty);
  ASSERT_FALSE(pending.hasValue());
  EXPECT_EQ(pending.error().id(), "ASSET.RESOURCE_NOT_READY_AT_URI");
  auto unresolved = Resource::getData(env.services, "ftp://host/x");
  ASSERT_FALSE(unresolved.hasValue());
  EXPECT_EQ(unresolved.error().id(), "ASSET.RESOURCE_NOT_FOUND_AT_URI");
}

TEST(ResourceRegistryTest, MalformedBufferUrisFailWithoutCrashing) {
  ResourceServices env;
  for (const char* uri : {"buffer://", "buffer://abc", "buffer://0", "buffer://-3", "buffer://12x",
                          "buffer://99999999999999999999", "buffer://4294967296"}) {
    const Resource resource = env.registry->getResource(env.services, uri, ResourceLifetime::Persistent, false);
    EXPECT_EQ(resource.state, ResourceState::Failed) << uri;
  }
}

}  // namespace
}  // namespace qor::resource
