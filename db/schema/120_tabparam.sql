/* TABPARAM: the parameters of each company, one row per company code (ACODEMPRESA, the
   CADEMP.ACODEMP of the company). Shared with the back-office program, which owns many
   more columns; these are the ones the cash-desk program reads or writes (company
   parameters, NFC-e settings and e-mail accounts).

   Flags are one character, "T" or "F" (a text starting with T, t, Y or y reads as true).

   Secrets are kept here in clear because the back-office program reads them so: the WMS
   and delivery-platform API keys (API_KEY_WMS, API_KEY_ATIVMOB), the e-mail passwords
   (SENHAEMAIL_*), the NFC-e security code (NFCE_CSC) and the CSRT of the technical
   responsible (HASH_CSRT_SOFTWARE_HOUSE). The program never writes them, the row or an
   error carrying them to its log. */
CREATE TABLE TABPARAM (
  ACODEMPRESA                     VARCHAR(2) NOT NULL,

  /* Sales, prices, products and stock */
  NMAIORDESCGLOBAL                NUMERIC(15,4),
  NMAIORDESCUNIT                  NUMERIC(15,4),
  LVENDERSEMESTOQUE               CHAR(1) DEFAULT 'F',
  LREFERENCIAOUCODIGO             CHAR(1) DEFAULT 'F',
  QTDEDIGCODPRODUTO               INTEGER,
  LDIGITO_VERIFICADOR             CHAR(1) DEFAULT 'F',
  PODE_CAD_PROD_SEM_NCM           CHAR(1) DEFAULT 'F',
  AUDITAR_ALT_PRECOS_PRODUTO      CHAR(1) DEFAULT 'F',
  CB_INTERNO_INI_COD              INTEGER DEFAULT -1,
  CB_INTERNO_TAM_COD              INTEGER DEFAULT -1,
  TABELA_PRECO_CUPOM              INTEGER,
  METODO_ARRED                    CHAR(1),
  PERMITE_FZ_PRE_VENDAS           CHAR(1) DEFAULT 'F',
  PERMITE_FZ_DAV                  CHAR(1) DEFAULT 'F',
  PERMITE_EMISSAO_ROMANEIO        CHAR(1) DEFAULT 'F',
  DIAS_LIMITE_VENDA_PROD_DESAT    INTEGER,
  EXIBIR_PRECOS_AB                CHAR(1) DEFAULT 'F',
  EXIBIR_PRECOS_ATACADO           CHAR(1) DEFAULT 'F',
  CATEGORIA_ID_VENDAS             INTEGER,
  EXIGIR_VENDEDOR_CX_STAND_ALONE  CHAR(1) DEFAULT 'F',
  INF_END_ENTG_CUPOM              CHAR(1) DEFAULT 'F',
  IMPRIMIR_COMPROVANTE_ENTREGA    CHAR(1) DEFAULT 'F',
  EMI_CF_DIR_SE_TODOS_IT_ESTF     CHAR(1) DEFAULT 'F',
  PERM_FECHAR_CX_COM_CFE_PEND     CHAR(1) DEFAULT 'F',
  ROBO_EMI_CF_CX_ATIVO            CHAR(1) DEFAULT 'F',
  ALINHACOM1                      VARCHAR(60),
  ALINHACOM2                      VARCHAR(60),
  ALINHACOM3                      VARCHAR(60),
  ALINHACOM4                      VARCHAR(60),
  ALINHACOM5                      VARCHAR(60),
  ALINHACOM6                      VARCHAR(60),
  ALINHACOM7                      VARCHAR(60),
  ALINHACOM8                      VARCHAR(60),
  TEMA_SISTEMA                    INTEGER DEFAULT 0,

  /* Receivables, credit, payments */
  NJUROSMORA                      NUMERIC(15,4),
  NPERCMULTA                      NUMERIC(15,4),
  DIAS_ATRASO_CONTAS              INTEGER,
  BLOQUEARCONTAAUTONDIASATRASO    CHAR(1) DEFAULT 'F',
  CONTROLAR_CREDITO               CHAR(1) DEFAULT 'F',
  BX_CONTA_ID                     INTEGER,
  GERAR_CR_ADM_CARTAO             CHAR(1) DEFAULT 'F',
  TEF_HABILITADO                  CHAR(1) DEFAULT 'F',
  PERM_ADIANT_REC_TITULOS         CHAR(1) DEFAULT 'F',
  DESC_MAX_RECBTO_TITULOS         NUMERIC(15,4),
  AGENTE_COBRANCA_EMISSAO_BOLETO  INTEGER,
  ASITUACAO1                      VARCHAR(20),
  ASITUACAO2                      VARCHAR(20),
  ASITUACAO3                      VARCHAR(20),
  ASITUACAO4                      VARCHAR(20),
  ASITUACAO5                      VARCHAR(20),

  /* Commissions */
  REGISTRAR_COMISSOES             CHAR(1) DEFAULT 'F',
  GERAR_COMISS_SOB_CLASSE_PROD    CHAR(1) DEFAULT 'F',
  NCOMISSPZO                      NUMERIC(15,4),
  NCOMISSVST                      NUMERIC(15,4),
  USAR_FATURA_COMISSOES           CHAR(1) DEFAULT 'F',

  /* Fiscal documents and taxes */
  TN_OUTRAS                       INTEGER,
  AMBIENTE                        SMALLINT,
  MODO_EMISSAO_NFE                SMALLINT,
  UF                              CHAR(2),
  LAYOUT_NFE                      SMALLINT DEFAULT 5,
  GRAVAR_XML_WS                   CHAR(1) DEFAULT 'F',
  PASTA_XML_WS                    VARCHAR(255),
  INTERVALOENTRECONSULTASWS       INTEGER,
  NUMMAXTENTATIVASWS              INTEGER,
  ALIQ_CRED_SN                    NUMERIC(15,4),
  FAT_12_MESES                    NUMERIC(15,2),
  LIM_ISENCAO_SN                  NUMERIC(15,2),
  METODO_LEI_TRANSP               VARCHAR(2),
  EXIGIR_CPF_CNPJ_NO_CF           CHAR(1) DEFAULT 'F',
  LIMITE_MIN_CPF_CNPJ_NO_CF       NUMERIC(15,2),
  COLOCAR_REFER_INF_AD_PROD       CHAR(1) DEFAULT 'F',
  CFOP_VENDA_CONS_ST              VARCHAR(5),
  TABELA_IBPT_ID                  INTEGER,
  VERSAO_LAYOUT_MFE_CFE           VARCHAR(10),
  ASSINATURA_AC                   VARCHAR(512),
  ALIQ_BASE_IBS_UF                NUMERIC(15,4),
  ALIQ_BASE_IBS_MUN               NUMERIC(15,4),
  ALIQ_BASE_CBS                   NUMERIC(15,4),

  /* Technical responsible for the fiscal documents */
  CNPJ_SOFTWARE_HOUSE             VARCHAR(20),
  CONTATO_SOFTWARE_HOUSE          VARCHAR(60),
  EMAIL_SOFTWARE_HOUSE            VARCHAR(100),
  FONE_SOFTWARE_HOUSE             VARCHAR(20),
  ID_CSRT_SOFTWARE_HOUSE          VARCHAR(10),
  HASH_CSRT_SOFTWARE_HOUSE        VARCHAR(100),

  /* Integrations, reports and installation */
  END_POINT_WMS                   VARCHAR(255),
  API_KEY_WMS                     VARCHAR(512),
  TEM_INTEGRACAO_WMS              CHAR(1) DEFAULT 'F',
  TEM_CONFERENCIA_MERCADORIAS_WMS CHAR(1) DEFAULT 'F',
  USA_FOTOS_SERVIDOR_WMS          CHAR(1) DEFAULT 'F',
  COD_IDENT_SERVIDOR_FOTOS        INTEGER,
  END_POINT_ATIVMOB               VARCHAR(255),
  API_KEY_ATIVMOB                 VARCHAR(512),
  TEM_INTEGRACAO_ATIVMOB          CHAR(1) DEFAULT 'F',
  LTAB_ENTER                      CHAR(1) DEFAULT 'F',
  IMPRIMIR_EMAIL_NOS_RELATORIOS   CHAR(1) DEFAULT 'F',
  IMPRIMIR_CNPJ_NOS_RELATORIOS    CHAR(1) DEFAULT 'F',
  IMPRIMIR_RAZ_SCL_NOS_RELATORIOS CHAR(1) DEFAULT 'F',
  MODELO_SERVICE_ORCAMENTO        INTEGER,
  MODELO_SERVICE_OS               INTEGER,
  COD_CLIENTE                     INTEGER,
  /* Application settings: ";"-separated name=value pairs. */
  APP_CONFIG                      BLOB SUB_TYPE TEXT,

  /* NFC-e settings */
  NFCE_AMBIENTE                   SMALLINT,
  NFCE_CSC                        VARCHAR(60),
  NFCE_ID_TOKEN                   INTEGER,
  PASTA_XML_WS_NFCE               VARCHAR(255),
  NFCE_SERIE                      INTEGER,
  NFCE_WS_CONS_PROD               VARCHAR(255),
  NFCE_WS_CONS_HOM                VARCHAR(255),
  NFCE_WS_CONS_QRCODE_CHAVE       VARCHAR(255),
  NFCE_UF_SEFAZ                   VARCHAR(2),

  /* E-mail accounts: general, NF-e and bank slips */
  SMTPSERVER_GERAL                VARCHAR(100),
  SMTPSERVERPORT_GERAL            INTEGER,
  USUARIOEMAIL_GERAL              VARCHAR(100),
  SENHAEMAIL_GERAL                VARCHAR(100),
  TIPOCRIPTOGRAFIA_GERAL          SMALLINT,
  SMTPSERVER_NFE                  VARCHAR(100),
  SMTPSERVERPORT_NFE              INTEGER,
  USUARIOEMAIL_NFE                VARCHAR(100),
  SENHAEMAIL_NFE                  VARCHAR(100),
  TIPOCRIPTOGRAFIA_NFE            SMALLINT,
  SMTPSERVER_BOLETO               VARCHAR(100),
  SMTPSERVERPORT_BOLETO           INTEGER,
  USUARIOEMAIL_BOLETO             VARCHAR(100),
  SENHAEMAIL_BOLETO               VARCHAR(100),
  TIPOCRIPTOGRAFIA_BOLETO         SMALLINT,

  /* The version of the database (checked against the program's at start-up) and the
     discount by number of pieces, now a company parameter */
  VER_MAJOR                       INTEGER,
  VER_MINOR                       INTEGER,
  VER_BUILD                       INTEGER,
  DESCONTO_POR_PECAS              CHAR(1) DEFAULT 'F',
  QTDE_PECAS_PARA_DESCONTO        INTEGER,

  /* Replication flag of the back-office program; the cash-desk program never writes it. */
  UPDATED                         CHAR(1) DEFAULT 'T',

  CONSTRAINT PK_TABPARAM PRIMARY KEY (ACODEMPRESA)
);
