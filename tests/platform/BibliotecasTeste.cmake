# The tests' certificate authority and the loopback SEFAZ as libraries, for the tests of
# every folder and for the benchmarks that issue against the peer (which build them here
# when the tests are off).
find_package(OpenSSL REQUIRED)

# The tests' certificate authority (CA, server and e-CNPJ client certificates, PKCS#12),
# a library of its own for the signing and SEFAZ tests of every folder (pdv_pki_teste).
add_library(pdv_pki_teste STATIC ${CMAKE_CURRENT_LIST_DIR}/PkiTeste.cpp)
target_include_directories(pdv_pki_teste PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pdv_pki_teste PUBLIC Qt6::Core OpenSSL::Crypto)

# The loopback SEFAZ (HTTPS, clients of the tests' CA only, scripted answers per service), a
# library of its own for the NF-e tests of every folder (pdv_sefaz_peer).
add_library(pdv_sefaz_peer STATIC
  ${CMAKE_CURRENT_LIST_DIR}/SefazPeer.cpp
  # the simulated SEFAZ: checks, authorisations, events and voiding
  ${CMAKE_CURRENT_LIST_DIR}/SefazSimulada.cpp
)
target_include_directories(pdv_sefaz_peer PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(pdv_sefaz_peer PUBLIC Qt6::Core OpenSSL::SSL OpenSSL::Crypto pdv_pki_teste pdv_platform)
# the schema package the simulation checks requests against
target_compile_definitions(pdv_sefaz_peer PRIVATE PDV_SCHEMAS_NFE_FONTE="${PDV_SCHEMAS_NFE_FONTE}")
