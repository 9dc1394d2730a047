/* Similar products: one row links a product to a similar one (a substitute, another size
   or make). A link of TIPO "B" also counts in the reverse direction; any other type only
   from ACODPRODUTO to ACODPRODUTO_SEMELHANTE. Codes are product codes; the links carry no
   company, the products they name are read in the company asked for. */
CREATE TABLE PRODUTOS_SEMELHANTES (
  ACODPRODUTO             VARCHAR(14) NOT NULL,
  ACODPRODUTO_SEMELHANTE  VARCHAR(14) NOT NULL,
  TIPO                    CHAR(1),
  CONSTRAINT PK_PRODUTOS_SEMELHANTES PRIMARY KEY (ACODPRODUTO, ACODPRODUTO_SEMELHANTE)
);

/* The reverse direction of "B" links is found through the similar product's code. */
CREATE INDEX IDX_PROD_SEMELHANTES_SEMELH ON PRODUTOS_SEMELHANTES (ACODPRODUTO_SEMELHANTE);

/* Quantity per product still expected from open purchase orders, refreshed by the
   similar-products list before it reads (a scratch table: a fill that made its own
   session rolls the refresh back). */
CREATE TABLE TBL_TMP_PROJ_ITENS_PED_COMPRA (
  ACODPRODUTO  VARCHAR(14) NOT NULL,
  QUANT        NUMERIC(18,3),
  CONSTRAINT PK_TBL_TMP_PROJ_ITENS_PED_COMP PRIMARY KEY (ACODPRODUTO)
);

/* Average sales per product, kept by the back-office program. */
CREATE TABLE TBL_MEDIA_VENDAS_PROD (
  ACODPRODUTO  VARCHAR(14) NOT NULL,
  MEDIA        NUMERIC(18,3),
  CONSTRAINT PK_TBL_MEDIA_VENDAS_PROD PRIMARY KEY (ACODPRODUTO)
);
