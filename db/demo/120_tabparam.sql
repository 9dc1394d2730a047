/* The parameter row of the demo company "01" (the company itself comes with the companies'
   demo script). NFC-e in homologation for the state of Sao Paulo; installation code 1, so a
   demo station may also run in operation mode 0 (sales recorded without fiscal
   transmission); a till may be closed over coupons still waiting to be issued, after a
   question, as every emulator-mode sale waits for its coupon; Enter moves through the fields
   of the dialogs (LTAB_ENTER). A title received late pays 3% interest a month and a 2% fine. No secret is shipped: the NFC-e security code, the API keys and the
   e-mail passwords stay empty until the installation fills them. The version is the
   program's (the project's VERSION in CMakeLists.txt: major, minor and the fourth number);
   a test keeps the two equal. */
INSERT INTO TABPARAM (
  ACODEMPRESA,
  NMAIORDESCGLOBAL, NMAIORDESCUNIT, LVENDERSEMESTOQUE, LREFERENCIAOUCODIGO, QTDEDIGCODPRODUTO,
  CB_INTERNO_INI_COD, CB_INTERNO_TAM_COD, TABELA_PRECO_CUPOM, METODO_ARRED,
  PERMITE_FZ_PRE_VENDAS, PERMITE_FZ_DAV, ALINHACOM1, ALINHACOM2,
  NJUROSMORA, NPERCMULTA, DIAS_ATRASO_CONTAS, ASITUACAO1,
  NCOMISSPZO, NCOMISSVST,
  TN_OUTRAS, AMBIENTE, MODO_EMISSAO_NFE, UF, LAYOUT_NFE, INTERVALOENTRECONSULTASWS, NUMMAXTENTATIVASWS,
  METODO_LEI_TRANSP, LIMITE_MIN_CPF_CNPJ_NO_CF, CFOP_VENDA_CONS_ST, VERSAO_LAYOUT_MFE_CFE,
  ALIQ_BASE_IBS_UF, ALIQ_BASE_IBS_MUN, ALIQ_BASE_CBS,
  COD_CLIENTE, APP_CONFIG,
  NFCE_AMBIENTE, NFCE_ID_TOKEN, NFCE_SERIE, NFCE_UF_SEFAZ, NFCE_WS_CONS_PROD, NFCE_WS_CONS_HOM,
  NFCE_WS_CONS_QRCODE_CHAVE,
  SMTPSERVERPORT_GERAL, TIPOCRIPTOGRAFIA_GERAL, SMTPSERVERPORT_NFE, TIPOCRIPTOGRAFIA_NFE,
  SMTPSERVERPORT_BOLETO, TIPOCRIPTOGRAFIA_BOLETO,
  PERM_FECHAR_CX_COM_CFE_PEND, LTAB_ENTER,
  VER_MAJOR, VER_MINOR, VER_BUILD
) VALUES (
  '01',
  10, 5, 'F', 'F', 6,
  -1, -1, 1, 'A',
  'T', 'T', 'OBRIGADO PELA PREFERENCIA', 'VOLTE SEMPRE',
  3, 2, 5, 'SUSTADO',
  1, 1,
  NULL, 2, 0, 'SP', 5, 3000, 10,
  '1', 200, '5405', '0.08',
  0.1, 0, 0.9,
  1, 'fiscal.enviar_tags_reforma_tributaria=True',
  2, 1, 1, 'SP', 'https://www.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx',
  'https://www.homologacao.nfce.fazenda.sp.gov.br/NFCeConsultaPublica/Paginas/ConsultaQRCode.aspx',
  'https://www.homologacao.nfce.fazenda.sp.gov.br/consulta',
  587, 2, 587, 2,
  587, 2,
  'T', 'T',
  1, 0, 17
);
